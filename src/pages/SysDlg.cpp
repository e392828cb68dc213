// The system page.
#include "pages/SysDlg.h"

#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/DialogUnits.h"
#include "controls/Edit_Static.h"
#include "controls/EnglishEdit.h"
#include "controls/FontStatic.h"
#include "controls/MessageEvent.h"
#include "controls/SLamp.h"
#include "controls/Skin.h"
#include "model/AppHooks.h"
#include "model/RangeCheck.h"
#include "model/Model.h"
#include "pages/ByteText.h"
#include "pages/SysLayout.h"
#include "presets/PresetFiles.h"
#include "protocol/CommandTables.h"
#include "protocol/DeviceWorkflows.h"

#include <QComboBox>
#include <QPainter>

#include <cstring>
#include <span>

namespace kel {

namespace {

using namespace sys;

// Also splits the mode list's labels: slot 7 is listed as "7-" and slot 18 as "F2-" (18 − 16).
// OnStore refuses any slot above this.
constexpr int kLastStorableSlot = 16; // F1..F5 (17..21) are recalled, never stored
// The maximum text lengths given to the edits in kEdits: 20 for the mode name, 6 for each system
// password edit, 4 for each panel password edit.
constexpr int kNameLength = 20;
constexpr int kSystemPasswordLength = 6;
constexpr int kPanelPasswordLength = 4;

// The seven sliders, each storing its position into one system block byte.
constexpr std::array<SliderBinding, 7> kSliders = {{
    {IDC_EFFECT_MAX, IDC_EFFECT_MAX_VALUE, Conv::EffectVolume,
     SystemField(KEL_FIELD(SystemBlock, effectMax))},
    {IDC_MIC_MAX, IDC_MIC_MAX_VALUE, Conv::MicVolume, SystemField(KEL_FIELD(SystemBlock, micMax))},
    {IDC_MUSIC_MAX, IDC_MUSIC_MAX_VALUE, Conv::MusicVolume, SystemField(KEL_FIELD(SystemBlock, musicMax))},
    {IDC_VOD_GAIN, IDC_VOD_GAIN_VALUE, Conv::InputGain, SystemField(KEL_FIELD(SystemBlock, vodGain))},
    {IDC_BGM_GAIN, IDC_BGM_GAIN_VALUE, Conv::InputGain, SystemField(KEL_FIELD(SystemBlock, bgmGain))},
    {IDC_COAX_GAIN, IDC_COAX_GAIN_VALUE, Conv::InputGain, SystemField(KEL_FIELD(SystemBlock, coaxGain))},
    {IDC_OPTI_GAIN, IDC_OPTI_GAIN_VALUE, Conv::InputGain, SystemField(KEL_FIELD(SystemBlock, optiGain))},
}};

// The maxima pull the main window's volumes down (strip 0 music, 1 microphone, 2 effect).
struct MaximumClamp {
    // Compared with the wParam of a slider message in OnPageMessage.
    int slider;
    // Passed to Host()->ClampMasterVolume when that maximum moves.
    int strip;
};
// Only these three sliders clamp anything: a moved gain slider matches no entry, so OnPageMessage
// does nothing for it.
constexpr std::array<MaximumClamp, 3> kClamps = {{{IDC_MUSIC_MAX, 0}, {IDC_MIC_MAX, 1}, {IDC_EFFECT_MAX, 2}}};

// The combo items of the template; the selection index is the stored value.
constexpr std::array<const char*, 2> kPhantomItems = {"OFF", "ON"};
constexpr std::array<const char*, 2> kIrItems = {"Disable", "Enable"};
// Index 0 ("Auto") stores 0 and index 5 ("BT") stores 5.
constexpr std::array<const char*, 6> kInputItems = {"Auto", "VOD", "BGM", "COAX", "OPTI", "BT"};
static_assert(kInputItems.size() == kMusicInputChoices, "the range check of files knows these choices");
constexpr std::array<const char*, 2> kSenItems = {"L", "H"};

// Each combo writes its selection index into one system block field. The SEN entry writes only the
// low nibble, so the high nibble the music page uses is kept.
constexpr std::array<ComboBinding, 4> kCombos = {{
    {IDC_PHANTOM, kPhantomItems, SystemField(KEL_FIELD(SystemBlock, rearMicPhantom))},
    {IDC_IR, kIrItems, SystemField(KEL_FIELD(SystemBlock, irControl))},
    {IDC_MUSIC_INPUT, kInputItems, SystemField(KEL_FIELD(SystemBlock, musicInput))},
    // The low nibble of byte 9; the key control of the music page is the high nibble.
    {IDC_SEN, kSenItems, SystemField(LowNibbleOf(KEL_FIELD(SystemBlock, keySen)))},
}};

// Enabled in "Full Mode" only.
constexpr std::array<int, 10> kExpert = {
    IDC_PHANTOM,        IDC_IR,        IDC_VOD_GAIN,        IDC_VOD_GAIN_VALUE, IDC_BGM_GAIN,
    IDC_BGM_GAIN_VALUE, IDC_COAX_GAIN, IDC_COAX_GAIN_VALUE, IDC_OPTI_GAIN,      IDC_OPTI_GAIN_VALUE};

// Every caption the language switch sets (the store authority text follows its state).
constexpr std::array<PageText, 35> kTexts = {{
    {IDC_AUTHORITY_GROUP, "保存权限管理", "Save authority management "},
    {IDC_PASSWORD_GROUP, "密码修改", "Password modification "},
    {IDC_VERIFY_LABEL, "系统密码验证", "System password verification"},
    {IDC_VERIFY_OK, "确定", "OK"},
    {IDC_SYS_TITLE, "系统密码修改", "System password modify"},
    {IDC_SYS_OLD_LABEL, "旧密码", "Old password"},
    {IDC_PANEL_OLD_LABEL, "旧密码", "Old password"},
    {IDC_SYS_NEW_LABEL, "新密码", "New password"},
    {IDC_PANEL_NEW_LABEL, "新密码", "New password"},
    {IDC_SYS_CONFIRM_LABEL, "确认密码", "Confirm password"},
    {IDC_PANEL_CONFIRM_LABEL, "确认密码", "Confirm password"},
    {IDC_SYS_MODIFY, "修改", "Modify"},
    {IDC_PANEL_MODIFY, "修改", "Modify"},
    {IDC_PANEL_TITLE, "面板密码锁修改", "Panel password modify"},
    {IDC_MODE_GROUP, "模式", "Mode"},
    {IDC_MODE_LABEL, "模式", "Mode"},
    {IDC_NAME_LABEL, "名称", "Name"},
    {IDC_RECALL, "调用设备模式", "Recall Mode"},
    {IDC_STORE, "保存设备模式", "Store Mode"},
    {IDC_EXPORT, "导出", "Export"},
    {IDC_IMPORT, "导入", "Import"},
    {IDC_EXPORT_ALL, "导出所有", "Export all"},
    {IDC_IMPORT_ALL, "导入所有", "Import all"},
    {IDC_SETTING_GROUP, "设置", "Setting"},
    {IDC_EFFECT_MAX_LABEL, "效果最大音量", "Effect max volume"},
    {IDC_MIC_MAX_LABEL, "话筒最大音量", "Mic max volume"},
    {IDC_MUSIC_MAX_LABEL, "音乐最大音量", "Music max volume"},
    {IDC_PHANTOM_LABEL, "后话筒幻像电源", "RearMic Phantom"},
    {IDC_IR_LABEL, "红外遥控", "IR Control"},
    {IDC_MUSIC_INPUT_LABEL, "输入选择", "Music Input"},
    {IDC_SEN_LABEL, "模拟输入灵敏度", "VOD/BGM Sen"},
    {IDC_VOD_GAIN_LABEL, "VOD 输入增益", "VOD input gain"},
    {IDC_BGM_GAIN_LABEL, "BGM 输入增益", "BGM input gain"},
    {IDC_COAX_GAIN_LABEL, "COAX 输入增益", "COAX input gain"},
    {IDC_OPTI_GAIN_LABEL, "OPTI/HDMI1~3/ARC 输入增益", "OPTI/HDMI1~3/ARC input gain"},
}};

// The two authority captions share IDC_AUTHORITY and are not in kTexts. UpdateAuthorityText picks
// one from the connection and the permission, after the base class has set the other captions.
constexpr PageText kStoreAllow = {IDC_AUTHORITY, "有保存权限", "Store Allow"};
constexpr PageText kNoStoreAllow = {IDC_AUTHORITY, "无保存权限", "No Store Allow"};

// Any nonzero flag selects Chinese, not only 1.
bool Chinese(const Model& m) {
    return m.settings.languageFlag != 0;
}

// Both texts are read as UTF-8, so the Chinese literals decode correctly.
QString Pick(const Model& m, const PageText& text) {
    return QString::fromUtf8(Chinese(m) ? text.zh : text.en);
}

bool Connected(const Model& m) {
    return m.connection.connected != 0;
}

bool StorePermission(const Model& m) {
    return m.settings.storePermission != 0;
}

// Slots are numbered from 1 and the array from 0: slot 1 reads slots[0]. Callers must pass
// 1..kSlotCount.
QString SlotName(const Model& m, int slot) {
    return FieldText(m.presets.slots[slot - 1].name);
}

// The text OnVerifyEdited compares the typed verify password against.
QString StoredSystemPassword(const Model& m) {
    return FieldText(m.system.systemPassword);
}

// A null widget is skipped instead of dereferenced.
void Enable(QWidget* w, bool on) {
    if (w != nullptr) {
        w->setEnabled(on);
    }
}

// The page's picture (skin resource 176).
class CPicture : public QWidget {
  public:
    // Mouse events pass through to the controls underneath. The widget takes the bitmap's size
    // once, at construction.
    CPicture(QWidget* parent, QPixmap picture) : QWidget(parent), m_picture(std::move(picture)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(SkinBitmapSize(m_picture));
    }

  protected:
    // Without a loaded bitmap nothing is drawn, so the page shows through.
    void paintEvent(QPaintEvent*) override {
        if (!m_picture.isNull()) {
            QPainter(this).drawPixmap(rect(), m_picture);
        }
    }

  private:
    QPixmap m_picture;
};

// One setup per edit, with the length limits above: the mode name and the verify edit, then three
// edits for each password column.
constexpr std::array<TextEditSetup, 8> kEdits = {{
    {IDC_MODE_NAME, kNameLength, false, false},
    {IDC_VERIFY_EDIT, kSystemPasswordLength, true, false},
    {IDC_SYS_OLD, kSystemPasswordLength, true, true},
    {IDC_SYS_NEW, kSystemPasswordLength, true, true},
    {IDC_SYS_CONFIRM, kSystemPasswordLength, true, false},
    {IDC_PANEL_OLD, kPanelPasswordLength, true, false},
    {IDC_PANEL_NEW, kPanelPasswordLength, true, true},
    {IDC_PANEL_CONFIRM, kPanelPasswordLength, true, false},
}};

// The tables are combined at compile time. CBoundPage receives them in the constructor, and the
// Slider, Combo and TextEdit lookups below use them.
constexpr PageTables kTables = Checked({
    .record = RecordKind::System,
    .controls = kControls,
    .sliders = kSliders,
    .combos = kCombos,
    .textEdits = kEdits,
    .texts = kTexts,
    .expert = kExpert,
});

} // namespace

// The page's buttons and their handlers.
struct SysButtons {
    // A button id and the member handler it runs.
    struct Entry {
        int id;
        void (CSysDlg::*handler)();
    };
    // OnButton dispatches clicks through this table. The constructor also walks it to set each
    // button's focus policy.
    static constexpr std::array<Entry, 9> kTable = {{
        {IDC_RECALL, &CSysDlg::OnRecall},
        {IDC_STORE, &CSysDlg::OnStore},
        {IDC_EXPORT, &CSysDlg::OnExport},
        {IDC_IMPORT, &CSysDlg::OnImport},
        {IDC_EXPORT_ALL, &CSysDlg::OnExportAll},
        {IDC_IMPORT_ALL, &CSysDlg::OnImportAll},
        {IDC_VERIFY_OK, &CSysDlg::OnVerifyOk},
        {IDC_SYS_MODIFY, &CSysDlg::OnSystemModify},
        {IDC_PANEL_MODIFY, &CSysDlg::OnPanelModify},
    }};
};

// The lookups below run after the base class has received kTables.
CSysDlg::CSysDlg(QWidget* parent, PageHost* host) : CBoundPage(parent, host, kTables) {
    setObjectName(QStringLiteral("CSysDlg"));
    // Both language backgrounds are loaded once. Background() picks between them at each paint, so
    // a language switch needs only a repaint.
    m_backgroundZh = LoadSkinBitmap(IDB_SYSTEM_BACKGROUND_ZH);
    m_backgroundEn = LoadSkinBitmap(IDB_SYSTEM_BACKGROUND_EN);

    for (const SliderBinding& b : kSliders) {
        // The panel's shading shows around the groove.
        Slider(b.slider)->SetBitmapChannel(IDB_SLIDER_CHANNEL, IDB_SLIDER_CHANNEL_ACTIVE, true);
        Display(b.partner)->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter); // centred in its well
    }
    // The meter ids are consecutive, starting at IDC_METER_FIRST.
    for (int i = 0; i < kMeterCount; ++i) {
        m_meters[static_cast<std::size_t>(i)] = MeterControl(IDC_METER_FIRST + i);
    }
    m_modeList = Combo(IDC_MODE_LIST);
    // Lets every slot, F1..F5 included, show without scrolling the drop-down.
    m_modeList->setMaxVisibleItems(kSlotCount);
    // activated fires only on a user choice, so the page's own setCurrentIndex calls in
    // FillModeList do not reach OnModeSelected.
    connect(m_modeList, &QComboBox::activated, this, [this](int index) { OnModeSelected(index); });
    for (const SysButtons::Entry& b : SysButtons::kTable) {
        // Tab focus only: a click on a button does not take focus away from the edits.
        Button(b.id)->setFocusPolicy(Qt::TabFocus);
    }

    m_modeName = TextEdit(IDC_MODE_NAME);
    m_verifyEdit = TextEdit(IDC_VERIFY_EDIT);
    // Each password column holds its three edits and its Modify button and works on the model.
    m_system.emplace(M(), PasswordKind::System, TextEdit(IDC_SYS_OLD), TextEdit(IDC_SYS_NEW),
                     TextEdit(IDC_SYS_CONFIRM), Button(IDC_SYS_MODIFY));
    m_panel.emplace(M(), PasswordKind::Panel, TextEdit(IDC_PANEL_OLD), TextEdit(IDC_PANEL_NEW),
                    TextEdit(IDC_PANEL_CONFIRM), Button(IDC_PANEL_MODIFY));
    // Only the user's typing arrives here; texts set by the page send nothing.
    connect(m_modeName, &CEnglishEdit::Changed, this, [this](int) { m_modeText = m_modeName->text(); });
    // Every keystroke in the verify edit re-checks whether OK may be enabled.
    connect(m_verifyEdit, &CEnglishEdit::Changed, this, [this](int) { OnVerifyEdited(); });
    // Each column's three edits re-evaluate only that column. The lambda captures the column's
    // address, which stays valid while the page holds m_system and m_panel.
    for (CPasswordColumn* column : {&*m_system, &*m_panel}) {
        for (CEnglishEdit* e : {column->OldEdit(), column->NewEdit(), column->ConfirmEdit()}) {
            connect(e, &CEnglishEdit::Changed, this, [column](int) { column->Evaluate(); });
        }
    }

    // The picture is a child of the page, and its position is converted from dialog units to
    // pixels.
    auto* picture = new CPicture(this, LoadSkinBitmap(IDB_SYSTEM_PICTURE));
    const DialogUnits& du = DialogUnits::Get();
    picture->move(du.X(kPictureX), du.Y(kPictureY));
    // Called last, so the captions and the authority text are set once every control exists.
    ApplyLanguage();
}

const QPixmap& CSysDlg::Background() const {
    return Chinese(M()) ? m_backgroundZh : m_backgroundEn;
}

void CSysDlg::paintEvent(QPaintEvent*) {
    const QPixmap& picture = Background();
    // When the current language's background is missing, nothing is painted.
    if (picture.isNull()) {
        return;
    }
    // Both languages are drawn at the size of the Chinese picture.
    QPainter p(this);
    p.drawPixmap(QRect(QPoint(kBackgroundX, kBackgroundY), SkinBitmapSize(m_backgroundZh)), picture);
}

// Only slider moving/moved messages matter here. For those, wParam carries the slider's id and
// lParam is unused.
void CSysDlg::OnPageMessage(int message, std::intptr_t wParam, std::intptr_t) {
    if (message != MSG_SLIDER_MOVING && message != MSG_SLIDER_MOVED) {
        return;
    }
    // A lowered maximum takes the main window's volume down with it.
    for (const MaximumClamp& c : kClamps) {
        // For example, a moving IDC_MIC_MAX clamps strip 1, the microphone.
        if (c.slider == wParam) {
            Host()->ClampMasterVolume(c.strip);
        }
    }
}

// Linear search of the button table: the first matching id runs its handler, and an id not in the
// table does nothing.
void CSysDlg::OnButton(int id) {
    for (const SysButtons::Entry& b : SysButtons::kTable) {
        if (b.id == id) {
            (this->*b.handler)();
            return;
        }
    }
}

// ---- Refresh, language, mode ----

void CSysDlg::Refresh() {
    // The mode list comes first, so it enables the mode controls. UpdateStoreAuthority then
    // narrows them by permission, and the password columns reset after the bound controls are
    // refreshed.
    FillModeList();
    UpdateStoreAuthority();
    CBoundPage::Refresh();
    m_panel->Reset();
    m_system->Reset();
    // Offline, no level report arrives, so the lamps would otherwise keep their last state.
    if (!Connected(M())) {
        for (CSLamp* meter : m_meters) {
            meter->AllOff(); // no report comes off line
        }
    }
}

void CSysDlg::ApplyLanguage() {
    // The base class sets the kTexts captions. The authority caption follows, and update()
    // repaints the background for the new language.
    CBoundPage::ApplyLanguage();
    UpdateAuthorityText();
    update();
}

// ---- Meters ----

void CSysDlg::OnLevels(int reportType) {
    if (!Connected(M())) {
        for (CSLamp* meter : m_meters) {
            meter->AllOff();
        }
        return;
    }
    // The bytes are copied under the lock and the lamps are set after it is released, so drawing
    // never holds the image lock.
    std::array<u8, kMeterBytes> bytes{};
    {
        ImageLockGuard lock(M().ImageLock()); // the parser writes them on the transport thread
        const MeterState& meters = M().settings.meters;
        // Any report type other than levels copies the signals. Only the two poll types change the
        // lamps.
        bytes = reportType == CMD_POLL_LEVELS ? meters.levels : meters.signals;
    }
    for (std::size_t i = 0; i < m_meters.size(); ++i) {
        if (reportType == CMD_POLL_LEVELS) {
            m_meters[i]->SetLevel(bytes[i]);
        } else if (reportType == CMD_POLL_SIGNALS) {
            m_meters[i]->SetSignal(bytes[i]);
        }
    }
}

// ---- Modes ----

void CSysDlg::LoadSlotName(int slot) {
    // m_modeText is kept in step with the edit because setText emits no Changed.
    m_modeText = SlotName(M(), slot);
    m_modeName->setText(m_modeText);
}

void CSysDlg::FillModeList() {
    Model& m = M();
    const bool connected = Connected(M());
    const bool loaded = m.settings.presetsLoaded != 0;
    // Slot names are shown when a device is connected or an all-presets file has been loaded.
    // Otherwise the list holds bare numbers.
    const bool names = connected || loaded;
    // Everything is enabled first; the branch at the end disables what the state forbids.
    for (int id :
         {IDC_MODE_LIST, IDC_MODE_NAME, IDC_RECALL, IDC_STORE, IDC_IMPORT, IDC_EXPORT_ALL, IDC_IMPORT_ALL}) {
        Enable(Item(id), true);
    }

    m_modeList->clear();
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        QString entry = slot <= kLastStorableSlot ? QStringLiteral("%1-").arg(slot)
                                                  : QStringLiteral("F%1-").arg(slot - kLastStorableSlot);
        if (names) {
            entry += SlotName(M(), slot);
        }
        m_modeList->addItem(entry);
    }

    // A reference, so the value written by EditField below is what m_slot reads.
    u8& current = m.system.currentSlot;
    const bool valid = current >= 1 && current <= kSlotCount;
    if (names) {
        // Without a current slot (or with one no device has) the list starts at slot 1.
        if (!valid) {
            // The current slot is set to 1 through EditField, so the list and the name start at
            // slot 1.
            EditField(m, At(KEL_FIELD(SystemBlock, currentSlot)), 1);
        }
        m_slot = current;
        m_modeList->setCurrentIndex(m_slot - 1);
        LoadSlotName(m_slot);
    } else {
        // With no names and no valid slot, m_slot is 0 and setCurrentIndex(-1) leaves the list
        // with no selection.
        m_slot = valid ? current : 0;
        m_modeList->setCurrentIndex(m_slot - 1);
        // Without slot names, the edit shows the working program's own name.
        m_modeText = FieldText(m.image.name);
        m_modeName->setText(m_modeText);
    }

    // Connected: storing needs the permission and a storable slot. For example, current slot 18
    // (F2) disables Store and the name edit even with the permission.
    if (connected) {
        const bool permitted = StorePermission(M());
        const bool storable = permitted && current <= kLastStorableSlot;
        Enable(m_modeName, storable);
        Enable(Item(IDC_STORE), storable);
        Enable(Item(IDC_IMPORT), permitted);
        Enable(Item(IDC_IMPORT_ALL), permitted);
    } else {
        // Offline: Export all and Recall need loaded presets, and Store is always off.
        Enable(Item(IDC_EXPORT_ALL), loaded);
        Enable(Item(IDC_RECALL), loaded);
        Enable(m_modeName, false);
        Enable(Item(IDC_STORE), false);
    }
}

// The list index is 0-based: index 0 is slot 1. An index outside the list is ignored.
void CSysDlg::OnModeSelected(int index) {
    if (index < 0 || index >= kSlotCount) {
        return;
    }
    m_slot = index + 1;
    // The same rule as FillModeList, applied to the slot just chosen instead of the model's
    // current slot.
    const bool storable = m_slot <= kLastStorableSlot && Connected(M()) && StorePermission(M());
    Enable(m_modeName, storable);
    Enable(Item(IDC_STORE), storable);
    LoadSlotName(m_slot);
}

// Each workflow call sends its commands through the host, as a type and a slot.
CommandSink CSysDlg::Sink() {
    return [this](int type, int slot) { Host()->DeviceCommand(type, slot); };
}

// Slot 0 (no selection) and out-of-range slots do nothing.
void CSysDlg::OnRecall() {
    const int slot = m_slot;
    if (slot < 1 || slot > kSlotCount) {
        return;
    }
    RecallSlot(Sink(), slot);
    // Offline with loaded presets, the recalled slot changes the model, so every page is redrawn.
    if (!Connected(M()) && M().settings.presetsLoaded != 0) {
        M().Hooks().RefreshAll(); // the loaded preset is the live program now
    }
}

// The edit's text is taken even when the store is refused.
void CSysDlg::OnStore() {
    const int slot = m_slot;
    m_modeText = m_modeName->text();
    if (slot < 1 || slot > kLastStorableSlot || !Connected(M())) {
        return;
    }
    // The name is passed as Latin-1 bytes. Afterwards the list is rebuilt so it shows the stored
    // name.
    StoreSlot(M(), Sink(), slot, m_modeText.toLatin1().toStdString());
    FillModeList();
}

void CSysDlg::OnExport() {
    ExportProgram(S());
}

void CSysDlg::OnImport() {
    ImportProgram(S());
}

// Only asks the device to read programs, starting at slot 1; this handler writes no file.
void CSysDlg::OnExportAll() {
    Host()->DeviceCommand(CMD_READ_PROGRAM, 1);
}

void CSysDlg::OnImportAll() {
    ImportAll(S());
}

// ---- Store authority ----

void CSysDlg::UpdateAuthorityText() {
    // "Store Allow" needs both a connection and the permission. It is drawn in RGB (0,128,64), and
    // the other caption in the skin's red.
    const bool allowed = Connected(M()) && StorePermission(M());
    CFontStatic* text = Label(IDC_AUTHORITY);
    text->SetText(Pick(M(), allowed ? kStoreAllow : kNoStoreAllow));
    text->SetTextColour(allowed ? QColor(0, 128, 64) : QColor::fromRgb(skin::kRed));
}

void CSysDlg::UpdateStoreAuthority() {
    const bool connected = Connected(M());
    const bool permitted = StorePermission(M());
    // OK starts disabled; OnVerifyEdited enables it only on a matching password.
    Enable(Item(IDC_VERIFY_OK), false);
    // Offline, neither branch runs, so the enable states FillModeList set are kept.
    if (connected && permitted) {
        const bool storable = M().system.currentSlot <= kLastStorableSlot;
        Enable(Item(IDC_STORE), storable);
        Enable(m_modeName, storable);
        Enable(Item(IDC_IMPORT), true);
        Enable(Item(IDC_IMPORT_ALL), true);
    } else if (connected) {
        Enable(m_modeName, false);
        Enable(Item(IDC_STORE), false);
        Enable(Item(IDC_IMPORT), false);
        Enable(Item(IDC_IMPORT_ALL), false);
    }
    // The verify edit is usable only when connected without permission. In every other state its
    // text and the stored copy are cleared.
    const bool verifying = connected && !permitted;
    if (!verifying) {
        m_verifyEdit->clear(); // no typed password stays behind a disabled edit
        m_typedVerify.clear();
    }
    Enable(m_verifyEdit, verifying);
    UpdateAuthorityText();
}

void CSysDlg::OnVerifyEdited() {
    m_typedVerify = m_verifyEdit->text();
    // OK is enabled only when the typed text equals the stored system password exactly, and only
    // while connected.
    Enable(Item(IDC_VERIFY_OK), Connected(M()) && m_typedVerify == StoredSystemPassword(M()));
}

void CSysDlg::OnVerifyOk() {
    m_typedVerify = m_verifyEdit->text();
    // The authority is re-evaluated only when verification succeeds and the device is still
    // connected. Otherwise the controls stay as they are.
    if (VerifySystemPassword(M(), Sink(), m_typedVerify.toLatin1().toStdString()) && Connected(M())) {
        UpdateStoreAuthority();
    }
}

// ---- Passwords ----

void CSysDlg::ReloadPasswordEntry() {
    // Both columns reload their edits.
    m_system->Reload();
    m_panel->Reload();
}

void CSysDlg::Modify(CPasswordColumn& column) {
    // A send that does not succeed leaves both columns as they are.
    if (!column.SendNewPassword(Sink())) {
        return;
    }
    // The stored password has changed: both columns start again from the block.
    m_system->Reset();
    m_panel->Reset();
}

void CSysDlg::OnSystemModify() {
    Modify(*m_system);
}

void CSysDlg::OnPanelModify() {
    Modify(*m_panel);
}

} // namespace kel

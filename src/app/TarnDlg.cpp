// The main window.
#include "app/TarnDlg.h"

#include "app/QtHooks.h"
#include "app/Show_Dlg.h"
#include "app/TarnLayout.h"
#include "app/Texts.h"
#include "app/WindowCore.h"
#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/DialogUnits.h"
#include "controls/Edit_Static.h"
#include "controls/EnTabCtrl.h"
#include "controls/EnterFocus.h"
#include "controls/FontStatic.h"
#include "controls/Skin.h"
#include "model/BuildConfig.h"
#include "model/Model.h"
#include "model/Sections.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

namespace kel {

namespace {

using namespace tarn;

constexpr int kAboutCommand = 16;
constexpr int kSmallScreenWidth = 1366;
constexpr int kSmallScreenHeight = 768;
constexpr QSize kSmallScreenWindow(1290, 740);
constexpr int kChineseLocaleId = 0x0804;
constexpr int kEnglishLocaleId = 0x0409;

// One master volume strip: its controls, its system block bytes, its conversion and its captions.
struct StripSetup {
    int label, slider, value, mute;
    FieldAt volume;  // volume byte, bit 7 = mute
    FieldAt maximum; // "... max volume" byte
    Conv conversion;
    texts::Pair caption;
    const char* templateCaption;
};

constexpr std::array<StripSetup, 3> kStripSetups = {{
    {IDC_MUSIC_LABEL,
     IDC_MUSIC_SLIDER,
     IDC_MUSIC_VALUE,
     IDC_MUSIC_MUTE,
     At(KEL_FIELD(SystemBlock, musicVolume)),
     At(KEL_FIELD(SystemBlock, musicMax)),
     Conv::MusicVolume,
     {"音乐音量", "Music Vol"},
     "音乐"},
    {IDC_MIC_LABEL,
     IDC_MIC_SLIDER,
     IDC_MIC_VALUE,
     IDC_MIC_MUTE,
     At(KEL_FIELD(SystemBlock, micVolume)),
     At(KEL_FIELD(SystemBlock, micMax)),
     Conv::MicVolume,
     {"话筒音量", "Mic Vol"},
     "话筒"},
    {IDC_EFFECT_LABEL,
     IDC_EFFECT_SLIDER,
     IDC_EFFECT_VALUE,
     IDC_EFFECT_MUTE,
     At(KEL_FIELD(SystemBlock, effectVolume)),
     At(KEL_FIELD(SystemBlock, effectMax)),
     Conv::EffectVolume,
     {"效果音量", "Effect Vol"},
     "效果"},
}};

// Returns the raw byte, mute bit included; callers split it with kVolumeMask and kMuteBit
// themselves.
int SystemByte(Model& m, const FieldAt& field) {
    return ReadField(m, field);
}

// Converts a layout rectangle from dialog units to pixels through the shared DialogUnits object,
// so every control placed with it scales with the same dialog font metrics as the window size.
QRect WindowRect(int id) {
    const DluRect r = RectOf(id);
    return DialogUnits::Get().Rect(r.x, r.y, r.w, r.h);
}

// The system's locale identifier, as the language setting 2 compares it.
int SystemLocaleId() {
    // Only Chinese for the China territory yields the Chinese identifier. Other Chinese
    // territories and every non-English language return 0, so a by-locale setting then falls back
    // to English.
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::Chinese && locale.territory() == QLocale::China) {
        return kChineseLocaleId;
    }
    return locale.language() == QLocale::English ? kEnglishLocaleId : 0;
}

// The client area: paints the window background and passes the controls' messages to the window.
class ClientArea : public QWidget {
  public:
    // The background bitmap is loaded once. WA_OpaquePaintEvent lets Qt skip erasing, since
    // paintEvent covers the whole rectangle itself.
    ClientArea(QWidget* window) : QWidget(window), m_background(LoadSkinBitmap(IDB_WINDOW_BACKGROUND)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The palette colour fills whatever the bitmap does not reach, so no stale pixels show
        // around it.
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.drawPixmap(0, 0, m_background);
    }
    // Custom events posted to the client area are re-sent to the window, so they reach
    // CTarnDlg::customEvent and its message table.
    void customEvent(QEvent* event) override { QCoreApplication::sendEvent(parentWidget(), event); }

  private:
    QPixmap m_background;
};

} // namespace

struct TarnMessages {
    // Maps each custom message to its handler. Moving and moved both go to OnSliderMoved, so a
    // drag writes the volume live and again on release. The array size must equal the entry count.
    static constexpr std::array<MessageEntry<CTarnDlg>, 9> kTable = {{
        {MSG_TRANSPORT_FAILED, &CTarnDlg::OnTransportFailed},
        {MSG_CONNECT, &CTarnDlg::OnConnectMessage},
        {MSG_SYSTEM_RECEIVED, &CTarnDlg::OnSystemReceived},
        {MSG_PROGRAM_RECEIVED, &CTarnDlg::OnProgramReceived},
        {MSG_ALL_PRESETS_RECEIVED, &CTarnDlg::OnAllPresetsReceived},
        {MSG_LEVELS_RECEIVED, &CTarnDlg::OnLevelsReceived},
        {MSG_IDENTIFY_REPLY, &CTarnDlg::OnIdentifyReply},
        {MSG_SLIDER_MOVING, &CTarnDlg::OnSliderMoved},
        {MSG_SLIDER_MOVED, &CTarnDlg::OnSliderMoved},
    }};
};

CTarnDlg::CTarnDlg(WindowCore& core, const Settings& settings, QWidget* parent)
    : QWidget(parent), m_core(core), m_session(core.GetSession()) {
    setObjectName(QStringLiteral("CTarnDlg"));
    // The window's icon and background (painted by the client area).
    setWindowIcon(AppIcon());
    // The window starts at a fixed size; ApplySmallScreenRule lifts these limits when it applies.
    const QSize size = DialogUnits::Get().Size(kWindowWidthDlu, kWindowHeightDlu);
    setFixedSize(size);
    // Every control is built on this client area at the window origin; the scroll bars move this
    // one widget.
    m_client = new ClientArea(this);
    m_client->setGeometry(QRect(QPoint(0, 0), size));
    TakeFocusOnEnter(this);
    // The About box: F1 anywhere in the window, and the context menu of the empty background.
    m_about = new QAction(this);
    m_about->setData(kAboutCommand);
    m_about->setShortcut(QKeySequence(Qt::Key_F1));
    // Window context makes F1 work while focus is on any child control.
    m_about->setShortcutContext(Qt::WindowShortcut);
    connect(m_about, &QAction::triggered, this, [this] { ShowAbout(); });
    addAction(m_about);

    // Must run before CreateControls, which reads m_languageButtonShown to show or hide the
    // language button.
    ConfigureLanguage(settings.language);
    CreateControls();
    // CreatePages needs m_tabs from CreateControls for its geometry, and the hooks below need
    // m_progress.
    m_progress = new CShow_Dlg(this, m_session.model);
    CreatePages();
    // Start on the "System" page.
    m_tabs->SetCurSel(8);
    // ShowPage sets the model's current page and the meter request, shows only that page and
    // refreshes it.
    ShowPage(kSystemTab);
    m_tabs->SetCurSel(kSystemTab);
    // Replaces the template captions and the Chinese tab texts with the chosen language; it needs
    // the pages to exist, since it also calls each page's ApplyLanguage.
    ApplyLanguage();

    // The hooks go to the model only after every widget exists; the destructor removes them again.
    m_hooks = std::make_unique<CQtHooks>(*this, *m_progress, m_core);
    m_session.model.SetHooks(m_hooks.get());

    if (settings.postConnect) {
        // Posted rather than called, so connecting runs from the event loop after construction has
        // finished.
        PostMessageTo(this, MSG_CONNECT, 0, 0);
    }
    // The screen size comes from Settings, else from the window's screen. The available area comes
    // from Settings, else the whole given screen, else the screen's availableGeometry.
    QSize screenSize = settings.screenSize.value_or(QSize());
    QRect available = settings.availableGeometry.value_or(QRect(QPoint(0, 0), screenSize));
    if (!settings.screenSize && screen() != nullptr) {
        screenSize = screen()->geometry().size();
        available = settings.availableGeometry.value_or(screen()->availableGeometry());
    }
    ApplySmallScreenRule(screenSize, available);
    m_core.WindowOpened();
}

CTarnDlg::~CTarnDlg() {
    // Shutdown runs before the hooks are cleared, so no transport thread can reach the model's
    // hooks after they are gone.
    m_core.Shutdown(); // no transport thread posts to the window after this
    m_session.model.SetHooks(nullptr);
}

// A nonzero languageFlag selects the Chinese half of every texts::Pair. Only the by-locale setting
// shows the language button.
void CTarnDlg::ConfigureLanguage(LanguageSetting setting) {
    Model& m = m_session.model;
    switch (setting) {
    case LanguageSetting::English:
        m.settings.languageFlag = 0;
        break;
    case LanguageSetting::Chinese:
        m.settings.languageFlag = 1;
        break;
    case LanguageSetting::ByLocale:
        m.settings.languageFlag = SystemLocaleId() == kChineseLocaleId ? 1 : 0;
        break;
    }
    m_languageButtonShown = setting == LanguageSetting::ByLocale;
}

void CTarnDlg::CreateControls() {
    const QColor white = QColor::fromRgb(skin::kTextOnDark);
    for (std::size_t i = 0; i < kStripSetups.size(); ++i) {
        const StripSetup& item = kStripSetups[i];
        const Conversion& conv = ConversionOf(item.conversion);
        Strip& s = m_strips[i];

        s.label = new CFontStatic(m_client);
        s.label->setGeometry(WindowRect(item.label));
        s.label->SetTextHeight(kDialogFontPixels);
        s.label->SetTextColour(white);
        s.label->SetText(QString::fromUtf8(item.templateCaption));

        s.slider = new CBitmapSlider(m_client, item.slider);
        s.slider->move(WindowRect(item.slider).topLeft());
        s.slider->SetBitmapChannel(IDB_VOLUME_CHANNEL, IDB_VOLUME_CHANNEL_ACTIVE);
        s.slider->SetBitmapThumb(IDB_VOLUME_THUMB);
        s.slider->SetMargin(0, 0, 0, 0);
        // The slider's range is the conversion's own min..max, so positions are raw volume values.
        s.slider->SetRange(conv.min, conv.max);

        s.value = new CEdit_Static(m_client);
        s.value->setGeometry(WindowRect(item.value));
        s.value->SetAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // The value box formats raw values through the same conversion as the slider.
        s.value->Configure(conv);

        s.mute = new CBitButton(m_client, item.mute);
        s.mute->setGeometry(WindowRect(item.mute));
        s.mute->SetLook(ButtonLook::Mute);
        // Tab focus only, so clicking mute does not take focus from another control.
        s.mute->setFocusPolicy(Qt::TabFocus);
        // The strip index is captured by value for each button's lambda.
        const int strip = static_cast<int>(i);
        connect(s.mute, &QAbstractButton::clicked, this, [this, strip] { OnMuteClicked(strip); });
    }

    m_modeList = new QComboBox(m_client);
    m_modeList->setObjectName(QStringLiteral("modeList1025"));
    m_modeList->setGeometry(WindowRect(IDC_MODE_LIST));
    // activated fires only on a user choice. The setCurrentIndex calls in RefreshPage and
    // ApplyLanguage therefore never feed back into OnModeChosen.
    connect(m_modeList, &QComboBox::activated, this, [this](int index) { OnModeChosen(index); });

    m_status = new CFontStatic(m_client);
    m_status->setGeometry(WindowRect(IDC_STATUS));
    m_status->SetTextHeight(kDialogFontPixels);
    m_status->SetTextColour(white);
    m_status->SetText(QString::fromUtf8(texts::kTemplateStatus));

    m_connect = new CBitButton(m_client, IDC_CONNECT);
    m_connect->setGeometry(WindowRect(IDC_CONNECT));
    m_connect->SetLook(ButtonLook::Text);
    m_connect->setText(QString::fromUtf8(texts::kTemplateConnect));
    connect(m_connect, &QAbstractButton::clicked, this, [this] { OnConnect(); });

    m_language = new CBitButton(m_client, IDC_LANGUAGE);
    m_language->setGeometry(WindowRect(IDC_LANGUAGE));
    m_language->SetLook(ButtonLook::Text);
    m_language->setText(QString::fromUtf8(texts::kTemplateLanguage));
    m_language->setVisible(m_languageButtonShown);
    connect(m_language, &QAbstractButton::clicked, this, [this] {
        int& flag = m_session.model.settings.languageFlag;
        // Toggles between the two languages and re-captions everything at once.
        flag = flag != 0 ? 0 : 1;
        ApplyLanguage();
    });

    m_tabs = new CEnTabCtrl(m_client, IDC_TABS);
    m_tabs->setGeometry(WindowRect(IDC_TABS));
    for (int i = 0; i < kTabCount; ++i) {
        // Tabs start with their Chinese text; ApplyLanguage later sets the chosen language.
        m_tabs->InsertItem(i, QString::fromUtf8(kTabs[static_cast<std::size_t>(i)].zh));
        m_tabs->SetTabColour(i, QColor::fromRgb(skin::kSlate));
    }
    connect(m_tabs, &CBaseTabCtrl::SelChange, this, [this](int index) { ShowPage(index); });

    // The bars are children of the window, not the client area, so they stay put while the client
    // area moves. They stay hidden unless the small-screen rule shows them.
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar->hide();
    m_hbar->hide();
    // Each bar passes its own stored position, so OnScroll can work out how far it moved.
    connect(m_vbar, &QScrollBar::valueChanged, this, [this](int v) { OnScroll(m_vbar, m_vpos, v, true); });
    connect(m_hbar, &QScrollBar::valueChanged, this, [this](int v) { OnScroll(m_hbar, m_hpos, v, false); });
}

void CTarnDlg::CreatePages() {
    // Over the tab control's client area, 21 pixels below its top and 1 pixel in from the other edges.
    const QRect area = m_tabs->rect().adjusted(1, CBaseTabCtrl::kItemHeight + 1, -1, -1);
    for (const PageEntry& entry : kPages) {
        // Pages are children of the tab control and are stored by page id. ShowPage and
        // RefreshPage dereference every slot, so kPages must create one page for each id.
        CPageBase* page = entry.create(m_tabs, this);
        page->setGeometry(area);
        page->hide();
        m_pages[static_cast<std::size_t>(entry.id)] = page;
    }
}

CPageBase* CTarnDlg::ShownPage() const {
    // currentPage is a tab index, not a page id. Several tabs may map to one page through kTabs,
    // as the output tabs do with the main page.
    const int current = m_session.model.settings.currentPage;
    if (current < 0 || current >= kTabCount) {
        return nullptr;
    }
    return Page(kTabs[static_cast<std::size_t>(current)].page);
}

// No bounds check: strip must be 0, 1 or 2.
CBitmapSlider& CTarnDlg::VolumeSlider(int strip) const {
    return *m_strips[static_cast<std::size_t>(strip)].slider;
}
CEdit_Static& CTarnDlg::VolumeValue(int strip) const {
    return *m_strips[static_cast<std::size_t>(strip)].value;
}
CBitButton& CTarnDlg::MuteButton(int strip) const {
    return *m_strips[static_cast<std::size_t>(strip)].mute;
}
CFontStatic& CTarnDlg::VolumeLabel(int strip) const {
    return *m_strips[static_cast<std::size_t>(strip)].label;
}

void CTarnDlg::ShowPage(int index) {
    Model& m = m_session.model;
    // Reselecting the shown tab and any index outside 0..kTabCount-1 do nothing.
    if (index == m.settings.currentPage || index < 0 || index >= kTabCount) {
        return;
    }
    m.settings.currentPage = index;
    {
        // Taken only around the meter flag, so the lock is not held during the page work below.
        ImageLockGuard lock(m_session.ImageLock()); // the receive parser reads it on a link's thread
        m.settings.meters.wanted = index == kSystemTab; // the system page shows the level reports
    }
    m_tabs->SetCurSel(index);
    const PageId shown = kTabs[static_cast<std::size_t>(index)].page;
    // Output tabs all show the main page, which is told which output to display.
    if (index >= kFirstOutputTab && index <= kLastOutputTab) {
        Page(PageId::Main)->SelectOutputTab(index);
    }
    // Exactly one page is visible: the one the new tab maps to.
    for (int i = 0; i < kPageCount; ++i) {
        m_pages[static_cast<std::size_t>(i)]->setVisible(static_cast<PageId>(i) == shown);
    }
    RefreshPage();
}

void CTarnDlg::RefreshPage() {
    if (CPageBase* page = ShownPage()) {
        page->Refresh();
    }
    // The strips and the mode list are refreshed whatever page is shown. Every page, hidden ones
    // too, re-applies the operating mode.
    RefreshVolumeStrips();
    m_modeList->setCurrentIndex(m_session.model.settings.operatingMode);
    for (CPageBase* page : m_pages) {
        page->ApplyMode();
    }
}

void CTarnDlg::RefreshVolumeStrips() {
    for (std::size_t i = 0; i < kStripSetups.size(); ++i) {
        // The mute bit is stripped before the level reaches the slider and value box, so a muted
        // strip still shows its level beside a lit mute button.
        const int byte = SystemByte(m_session.model, kStripSetups[i].volume);
        const int volume = byte & kVolumeMask;
        m_strips[i].value->SetValue(volume);
        m_strips[i].slider->SetPos(volume);
        m_strips[i].mute->SetOn((byte & kMuteBit) != 0);
    }
}

void CTarnDlg::ClampMasterVolume(int strip) {
    if (strip < 0 || strip >= static_cast<int>(kStripSetups.size())) {
        return;
    }
    const StripSetup& item = kStripSetups[static_cast<std::size_t>(strip)];
    // Example: a maximum of 80 with a volume of 90, muted or not, masks to 90 > 80. Writing plain
    // 80 stores the level clamped and unmuted, and the strips are redrawn.
    const int volume = SystemByte(m_session.model, item.volume);
    const int maximum = SystemByte(m_session.model, item.maximum);
    if ((volume & kVolumeMask) > maximum) {
        EditField(m_session.model, item.volume, maximum); // also clears the mute bit
        RefreshVolumeStrips();
    }
}

// A linear search over the three strips; -1 for any control id that is not a volume slider.
int CTarnDlg::StripOfSlider(int controlId) const {
    for (std::size_t i = 0; i < kStripSetups.size(); ++i) {
        if (kStripSetups[i].slider == controlId) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CTarnDlg::OnSliderMoved(std::intptr_t controlId, std::intptr_t) {
    const int strip = StripOfSlider(static_cast<int>(controlId));
    if (strip < 0) {
        return;
    }
    const StripSetup& item = kStripSetups[static_cast<std::size_t>(strip)];
    Strip& s = m_strips[static_cast<std::size_t>(strip)];
    // Example: with a maximum of 80, a drag to 95 snaps the thumb back to 80, and 80 is shown and
    // written.
    int p = s.slider->GetPos();
    const int maximum = SystemByte(m_session.model, item.maximum);
    if (p > maximum) {
        p = maximum;
        s.slider->SetPos(p);
    }
    s.value->SetValue(p);
    // Writing the bare level drops any mute bit, so the button is turned off to match.
    EditField(m_session.model, item.volume, p); // the new volume is not muted
    s.mute->SetOn(false);
}

void CTarnDlg::OnMuteClicked(int strip) {
    const StripSetup& item = kStripSetups[static_cast<std::size_t>(strip)];
    // XOR flips only the mute bit and keeps the level.
    const int volume = SystemByte(m_session.model, item.volume) ^ kMuteBit;
    EditField(m_session.model, item.volume, volume);
    m_strips[static_cast<std::size_t>(strip)].mute->SetOn((volume & kMuteBit) != 0);
}

void CTarnDlg::OnModeChosen(int index) {
    // The combo index is stored as the mode directly; its items are added in easy, full order.
    m_session.model.settings.operatingMode = index;
    for (CPageBase* page : m_pages) {
        page->ApplyMode();
    }
}

void CTarnDlg::UpdateStatus(bool withName) {
    const Model& m = m_session.model;
    if (m.connection.connected != 0) {
        m_connect->setText(texts::Pick(m_session.model, texts::kDisconnect));
        m_connect->SetOn(true);
        // Slots up to 16 show as the number ("5:"); higher slots as F plus the rest, so slot 17
        // shows "F1:".
        if (withName) {
            const int slot = m.system.currentSlot;
            const QString prefix =
                slot <= 16 ? QStringLiteral("%1:").arg(slot) : QStringLiteral("F%1:").arg(slot - 16);
            // The program name bytes are shown as Latin-1 text.
            const std::string name = BytesToText(m.image.name);
            m_status->SetText(prefix + QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
            // Once set, later calls with withName false leave the name in place until the
            // connection closes.
            m_nameShown = true;
        } else if (!m_nameShown) {
            // Open but the live program is still on its way: not "Off Line" beside "Disconnect".
            m_status->SetText(texts::Pick(m_session.model, texts::kConnecting));
        }
    } else {
        m_connect->setText(texts::Pick(m_session.model, texts::kConnect));
        m_connect->SetOn(false);
        // Closing clears the flag, so the next connection shows "Connecting…" until a program
        // arrives.
        m_status->SetText(texts::Pick(m_session.model, texts::kOffLine));
        m_nameShown = false;
    }
}

void CTarnDlg::ApplyLanguage() {
    const bool chinese = m_session.model.settings.languageFlag != 0;
    for (int i = 0; i < kTabCount; ++i) {
        const TabEntry& tab = kTabs[static_cast<std::size_t>(i)];
        m_tabs->SetItemText(i, QString::fromUtf8(chinese ? tab.zh : tab.en));
    }
    for (std::size_t i = 0; i < kStripSetups.size(); ++i) {
        m_strips[i].label->SetText(texts::Pick(m_session.model, kStripSetups[i].caption));
    }
    m_language->setText(texts::Pick(m_session.model, texts::kLanguageButton));
    m_about->setText(texts::Pick(m_session.model, texts::kAboutMenu));
    // The title is the same in both languages.
    setWindowTitle(QString::fromUtf8(texts::kWindowTitle));
    // The items are rebuilt in the new language, and the current mode is restored because clear()
    // resets the selection.
    m_modeList->clear();
    m_modeList->addItem(texts::Pick(m_session.model, texts::kEasyMode));
    m_modeList->addItem(texts::Pick(m_session.model, texts::kFullMode));
    m_modeList->setCurrentIndex(m_session.model.settings.operatingMode);
    // Re-captions Connect and the status line. If a program name is already shown, it stays.
    UpdateStatus(false);
    for (CPageBase* page : m_pages) {
        page->ApplyLanguage();
    }
    // Repaints the client area after the text changes.
    m_client->update();
}

void CTarnDlg::OnConnect() {
    m_core.Connect();
    UpdateStatus(false);
}

void CTarnDlg::DeviceCommand(int type, int slot) {
    m_core.DeviceCommand(type, slot);
}

void CTarnDlg::RefreshAll() {
    RefreshPage();
    UpdateStatus(true);
}

void CTarnDlg::ConnectionChanged() {
    UpdateStatus(false);
    // The system page refreshes only while its tab is shown; other pages are left alone.
    if (m_session.model.settings.currentPage == kSystemTab) {
        Page(PageId::System)->Refresh();
    }
}

void CTarnDlg::ReloadPasswordEntry() {
    Page(PageId::System)->ReloadPasswordEntry();
}

void CTarnDlg::customEvent(QEvent* event) {
    // Messages outside the table fall through to QWidget.
    if (!DispatchMessage(this, TarnMessages::kTable, event)) {
        QWidget::customEvent(event);
    }
}

void CTarnDlg::OnTransportFailed(std::intptr_t type, std::intptr_t rescan) {
    m_core.OnTransportFailed(static_cast<int>(type), static_cast<int>(rescan));
    UpdateStatus(false);
}

void CTarnDlg::OnConnectMessage(std::intptr_t, std::intptr_t) {
    OnConnect();
}

void CTarnDlg::OnSystemReceived(std::intptr_t, std::intptr_t) {
    if (m_session.model.settings.currentPage == kSystemTab) {
        Page(PageId::System)->Refresh();
    }
    // System data carries the master volume bytes, so the strips refresh whatever page is shown.
    RefreshVolumeStrips();
}

void CTarnDlg::OnProgramReceived(std::intptr_t, std::intptr_t) {
    ReloadFilters(m_session.model); // the curves follow the received program here, never on the transport thread
    RefreshPage();
    UpdateStatus(true);
}

void CTarnDlg::OnAllPresetsReceived(std::intptr_t, std::intptr_t) {
    // The progress dialog is hidden before the core handles the finished transfer.
    m_progress->Hide();
    m_core.OnAllPresetsReceived();
}

void CTarnDlg::OnLevelsReceived(std::intptr_t reportType, std::intptr_t) {
    Page(PageId::System)->OnLevels(static_cast<int>(reportType));
    // meters.ready is set under the image lock, the same lock ShowPage uses for meters.wanted.
    ImageLockGuard lock(m_session.ImageLock());
    m_session.model.settings.meters.ready = 1;
}

void CTarnDlg::OnIdentifyReply(std::intptr_t, std::intptr_t) {
    m_core.OnIdentifyReply();
}

void CTarnDlg::ApplySmallScreenRule(const QSize& screen, const QRect& available) {
    // An invalid size, such as an empty QSize when no screen is known, leaves the fixed window. So
    // does 1366 × 768 or larger; 1280 × 1024 qualifies because of its width.
    if (!screen.isValid() || (screen.width() >= kSmallScreenWidth && screen.height() >= kSmallScreenHeight)) {
        return;
    }
    m_smallScreen = true;
    m_available = available.isValid() ? available : QRect(QPoint(0, 0), screen);
    // A sizing border and both scroll bars. 1290 × 740 is wider than a 1280-pixel screen: the window
    // takes no more than the available area, or its vertical bar would be off the screen.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Example: an available area of 1280 × 984 gives a 1280 × 740 window.
    resize(kSmallScreenWindow.boundedTo(m_available.size()));
    m_vbar->show();
    m_hbar->show();
    PlaceScrollBars();
    // Example: if the bars are 17 pixels thick, a 740-high window leaves 723, so vpage is 7 and
    // the vertical range is 1..99.
    const int clientWidth = width() - m_vbar->width();
    const int clientHeight = height() - m_hbar->height();
    const int vpage = clientHeight / 100;
    const int hpage = clientWidth / 50;
    // Windows-style ranges: the last position is maximum - page + 1.
    m_vpos = 1;
    m_hpos = 1;
    // Signals are blocked so that setting ranges and values does not reach OnScroll and shift the
    // client area.
    m_vbar->blockSignals(true);
    m_hbar->blockSignals(true);
    m_vbar->setRange(1, vpage * 15 - vpage + 1);
    m_vbar->setPageStep(vpage);
    m_vbar->setSingleStep(1);
    m_vbar->setValue(1);
    m_hbar->setRange(1, hpage * 20 - hpage + 1);
    m_hbar->setPageStep(hpage);
    m_hbar->setSingleStep(1);
    m_hbar->setValue(1);
    m_vbar->blockSignals(false);
    m_hbar->blockSignals(false);
}

void CTarnDlg::PlaceScrollBars() {
    // The bars run along the right and bottom edges without overlapping at the corner, and are
    // raised above the client area.
    const int extent = m_vbar->sizeHint().width();
    const int hextent = m_hbar->sizeHint().height();
    m_vbar->setGeometry(width() - extent, 0, extent, height() - hextent);
    m_hbar->setGeometry(0, height() - hextent, width() - extent, hextent);
    m_vbar->raise();
    m_hbar->raise();
}

void CTarnDlg::OnScroll(QScrollBar*, int& position, int value, bool vertical) {
    // The contents move by the difference of the positions, in pixels.
    const int delta = position - value;
    position = value;
    m_client->move(m_client->pos() + (vertical ? QPoint(0, delta) : QPoint(delta, 0)));
    m_client->update();
}

void CTarnDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_smallScreen) {
        // The frame a window manager adds is known once the window is mapped.
        QTimer::singleShot(0, this, [this] { FitToAvailable(); });
    }
}

void CTarnDlg::FitToAvailable() {
    if (!m_smallScreen || !m_available.isValid()) {
        return;
    }
    // The frame size is the outer geometry minus the inner size; the inner size is bounded so the
    // frame also fits.
    const QSize frame = frameGeometry().size() - size();
    const QSize fitted = size().boundedTo(m_available.size() - frame);
    if (fitted != size()) {
        resize(fitted);
    }
    QRect outer = frameGeometry();
    // Right and bottom are clamped before left and top. When the frame is larger than the area,
    // the top-left edge stays inside.
    outer.moveRight(std::min(outer.right(), m_available.right()));
    outer.moveBottom(std::min(outer.bottom(), m_available.bottom()));
    outer.moveLeft(std::max(outer.left(), m_available.left()));
    outer.moveTop(std::max(outer.top(), m_available.top()));
    if (outer.topLeft() != frameGeometry().topLeft()) {
        move(outer.topLeft());
    }
}

void CTarnDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_smallScreen) {
        // The bars follow every resize, including those made by FitToAvailable.
        PlaceScrollBars();
    }
}

bool CTarnDlg::OnBackground(const QPoint& pos) const {
    // The window's own surfaces: the client area, a page's face, the tab control away from its tabs.
    QWidget* under = childAt(pos);
    // No child, the client area or a page's face counts as background.
    if (under == nullptr || under == m_client || dynamic_cast<CPageBase*>(under) != nullptr) {
        return true;
    }
    if (under == m_tabs) {
        // Over the tab control, only points that hit no tab (HitTest below 0) count as background.
        return m_tabs->HitTest(m_tabs->mapFrom(this, pos)) < 0;
    }
    return false;
}

void CTarnDlg::contextMenuEvent(QContextMenuEvent* event) {
    // Only over the empty background: a right button over a control belongs to that control.
    if (!OnBackground(event->pos())) {
        // Ignored so the event is not handled here.
        event->ignore();
        return;
    }
    event->accept();
    QMenu menu(this);
    // The same action as F1, so both open the About box.
    menu.addAction(m_about);
    menu.exec(event->globalPos());
}

void CTarnDlg::ShowAbout() {
    QMessageBox box(this);
    box.setWindowTitle(texts::Pick(m_session.model, texts::kAboutTitle));
    box.setIconPixmap(AppIcon().pixmap(64, 64));
    box.setText(QStringLiteral("%1\nKelvane Control %2")
                    .arg(QString::fromUtf8(texts::kWindowTitle), QString::fromUtf8(build::kVersion)));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void CTarnDlg::closeEvent(QCloseEvent* event) {
    // The progress dialog is hidden before the window's close is accepted.
    m_progress->Hide();
    event->accept();
}

} // namespace kel

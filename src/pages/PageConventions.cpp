// The page conventions: a page built from its tables, bound fields, the edit paths, refresh, texts, mode,
// channel buttons and links, EQ reset.
#include "pages/PageConventions.h"

#include "controls/BitButton.h"
#include "controls/BitmapSlider.h"
#include "controls/CFStatic.h"
#include "controls/DialogUnits.h"
#include "controls/Edit_Static.h"
#include "controls/EnglishEdit.h"
#include "controls/FontStatic.h"
#include "controls/MessageEvent.h"
#include "controls/NumEdit.h"
#include "controls/SLamp.h"
#include "controls/Skin.h"
#include "dsp/FilterBank.h"
#include "model/Edit.h"
#include "model/Sections.h"
#include "pages/GroupFrame.h"
#include "pages/StripRow.h"

#include <QComboBox>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kel {

namespace {

QRect PixelRect(const PageRect& r) {
    return DialogUnits::Get().Rect(r.x, r.y, r.w, r.h);
}

// With KELVANE_STRICT_PAGES defined, a table fault is printed to stderr and the program aborts.
// Otherwise it is only logged through qCritical and the page goes on being built with whatever
// controls it could make.
void DefaultTableFault(const std::string& message) {
#ifdef KELVANE_STRICT_PAGES
    std::fprintf(stderr, "page table fault: %s\n", message.c_str());
    std::abort();
#else
    qCritical("page table fault: %s", message.c_str());
#endif
}

// Every table fault goes to this handler. It starts as the default and can only be replaced
// through SetPageTableErrorHandler, which never lets it become null.
PageTableErrorHandler g_tableFaultHandler = &DefaultTableFault;

// Only the three special button kinds get their own look. A plain Button, and any other kind
// passed in, falls back to the text look.
ButtonLook LookOf(ItemKind kind) {
    switch (kind) {
    case ItemKind::SignButton:
        return ButtonLook::Sign;
    case ItemKind::SelectorButton:
        return ButtonLook::Selector;
    case ItemKind::SwitchButton:
        return ButtonLook::Switch;
    default:
        return ButtonLook::Text;
    }
}

// What each table accepts.
bool AnySlider(ItemKind k) {
    return IsSliderKind(k);
}
bool AnyButton(ItemKind k) {
    return IsButtonKind(k);
}
bool SliderPartner(ItemKind k) {
    return k == ItemKind::Display || k == ItemKind::NumEdit;
}
bool DisplayKind(ItemKind k) {
    return k == ItemKind::Display;
}
bool ComboKind(ItemKind k) {
    return k == ItemKind::Combo;
}
bool TextEditKind(ItemKind k) {
    return k == ItemKind::TextEdit;
}
bool ScrollerKind(ItemKind k) {
    return k == ItemKind::Scroller;
}
bool GraphKind(ItemKind k) {
    return k == ItemKind::Graph;
}
// These are exactly the kinds that ApplyTexts can set text on. Label and Title become CFontStatic,
// Group and GroupTitle become CGroupFrame, and button kinds become CBitButton.
bool Captioned(ItemKind k) {
    return k == ItemKind::Label || k == ItemKind::Title || k == ItemKind::Group ||
           k == ItemKind::GroupTitle || IsButtonKind(k);
}
// The expert list may name a control of any kind, so this check only proves that the id exists in
// the template.
bool AnyControl(ItemKind) {
    return true;
}

} // namespace

// Passing null restores the default handler, so the global is never null when a fault is reported.
// The previous handler is returned so a caller can put it back afterwards.
PageTableErrorHandler SetPageTableErrorHandler(PageTableErrorHandler handler) {
    PageTableErrorHandler old = g_tableFaultHandler;
    g_tableFaultHandler = handler != nullptr ? handler : &DefaultTableFault;
    return old;
}

// The whole page is built here from the tables, so every control, binding and graph exists once
// the constructor returns.
CBoundPage::CBoundPage(QWidget* parent, PageHost* host, const PageTables& tables, CCFStatic* sharedGraph)
    : CPageBase(parent, host), m_tables(tables) {
    Build(sharedGraph);
}

CBoundPage::~CBoundPage() = default;

// ------------------------------------------------------------------------------------------- creation

void CBoundPage::Build(CCFStatic* sharedGraph) {
    // This runs before any control exists. It validates every table against the kinds declared in
    // the template, then clears m_kinds so CreateControl can refill it.
    CheckTables();
    // Groups first, so that every control lies above its frame.
    for (const TemplateItem& item : m_tables.controls) {
        if (item.kind == ItemKind::Group || item.kind == ItemKind::GroupTitle) {
            CreateControl(item);
        }
    }
    // The second pass creates all remaining items in template order, after every frame, so each of
    // them stacks above the frames.
    for (const TemplateItem& item : m_tables.controls) {
        if (item.kind != ItemKind::Group && item.kind != ItemKind::GroupTitle) {
            CreateControl(item);
        }
    }

    // 1. The graph: the page's own, or the parent's (which set it up itself).
    const GraphSetup& g = m_tables.graph;
    // A nonzero graph id means the page owns its graph and sets it up itself. If that id is
    // missing or not a CCFStatic, the cast yields null and every graph step below is skipped.
    if (g.id != 0) {
        m_graph = dynamic_cast<CCFStatic*>(Control(g.id));
        if (m_graph != nullptr) {
            m_graph->InitGraph();
            m_graph->SetOwner(this);
            m_graph->SetLayout(g.layout);
            m_graph->SetChannel(g.channel);
        }
    } else {
        // The shared graph is taken as it comes, without InitGraph or SetOwner here. It may also
        // be null, in which case the page has no graph.
        m_graph = sharedGraph;
    }

    // 2. and 3. The band strips and their scroller.
    const StripSetup& s = m_tables.strips;
    // A count of 0 means the page has no band strips. The scroller is attached only when its
    // control exists and both view members are given. Those member pointers into PageViewState let
    // the scroller's first and last band live in the model's view settings.
    if (s.count > 0) {
        m_strips = std::make_unique<CStripRow>(this, M(), m_graph, s.count, g.channel, s.pitchX);
        auto* scroller = dynamic_cast<QSlider*>(Control(s.scroller));
        if (scroller != nullptr && s.firstBand != nullptr && s.lastBand != nullptr) {
            PageViewState& view = M().settings.view;
            m_strips->AttachScroller(scroller, s.maxFirst, &(view.*s.firstBand), &(view.*s.lastBand),
                                     s.reindexUnchanged);
        }
    }

    // 4. and 5. Looks were given at creation; ranges, kinds and lists now (no values).
    BindSliders();
    BindCombos();
    ConfigureTextEdits();
    // This first choice of crossovers uses the graph's table channel. Refresh recomputes it for
    // EditedChannel, which may differ once a selection or link is known.
    if (m_graph != nullptr) {
        UseCrossoversOf(g.channel);
    }
}

// Each template item becomes one widget, parented to the page. It is recorded in m_controls and
// m_kinds in creation order, which is the order in which lookups by id search.
QWidget* CBoundPage::CreateControl(const TemplateItem& item) {
    const QRect rect = PixelRect(item.rect);
    const QString caption = item.caption != nullptr ? QString::fromUtf8(item.caption) : QString();
    QWidget* w = nullptr;
    switch (item.kind) {
    case ItemKind::Label:
    case ItemKind::Title: {
        auto* label = new CFontStatic(this);
        // Labels and titles share the dialog font height. Only titles get the slate colour; plain
        // labels keep the default colour.
        label->SetTextHeight(kDialogFontPixels);
        if (item.kind == ItemKind::Title) {
            label->SetTextColour(QColor::fromRgb(skin::kSlate));
        }
        label->SetText(caption);
        w = label;
        break;
    }
    case ItemKind::Group:
    case ItemKind::GroupTitle: {
        auto* group = new CGroupFrame(this, item.kind == ItemKind::Group);
        group->SetText(caption);
        w = group;
        break;
    }
    case ItemKind::Slider: {
        auto* slider = new CBitmapSlider(this, item.id);
        slider->SetBitmapChannel(IDB_SLIDER_CHANNEL, IDB_SLIDER_CHANNEL_ACTIVE);
        slider->SetBitmapThumb(IDB_SLIDER_THUMB);
        slider->move(rect.topLeft()); // the channel bitmap gives the size
        w = slider;
        break;
    }
    case ItemKind::VSlider: {
        // The band strip's gain slider skin: the same 22 × 66 slot, the same look on every page.
        auto* slider = new CBitmapSlider(this, item.id);
        slider->SetBitmapChannel(IDB_STRIP_CHANNEL, IDB_STRIP_CHANNEL, false);
        slider->SetBitmapThumb(IDB_STRIP_THUMB, IDB_STRIP_THUMB, true, kKeyFromPixel, 0, 0);
        slider->SetVertical(true);
        const skin::SliderMargins& m = skin::kStripSliderMargins;
        slider->SetMargin(m.left, m.top, m.right, m.bottom);
        slider->move(rect.topLeft());
        w = slider;
        break;
    }
    case ItemKind::Display: {
        auto* display = new CEdit_Static(this);
        display->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
        w = display;
        break;
    }
    case ItemKind::NumEdit:
        w = new CNumEdit(this, item.id);
        break;
    case ItemKind::TextEdit:
        w = new CEnglishEdit(this, item.id);
        break;
    case ItemKind::Combo:
        w = new QComboBox(this);
        break;
    case ItemKind::Button:
    case ItemKind::SignButton:
    case ItemKind::SelectorButton:
    case ItemKind::SwitchButton: {
        auto* button = new CBitButton(this, item.id);
        button->SetLook(LookOf(item.kind));
        button->setText(caption);
        const int id = item.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { Clicked(id); });
        w = button;
        break;
    }
    case ItemKind::Scroller: {
        auto* scroller = new QSlider(Qt::Horizontal, this);
        scroller->setTickPosition(QSlider::TicksBelow);
        scroller->setTickInterval(1);
        w = scroller;
        break;
    }
    case ItemKind::Graph:
        w = new CCFStatic(this, M());
        break;
    case ItemKind::Meter: {
        auto* meter = new CSLamp(this);
        // Standing on the bottom of its rectangle, at a height where all its segments show.
        const int h = CSLamp::FittingHeight(rect.height());
        // QRect::bottom() is y + height - 1. For example, a rectangle at y 100 with height 40,
        // holding a meter whose fitting height is 36, gets a top of 100 + 40 - 36 = 104. Its last
        // row is then 139, the same as the rectangle's.
        meter->setGeometry(rect.x(), rect.bottom() + 1 - h, rect.width(), h);
        meter->AllOff();
        w = meter;
        break;
    }
    }
    // The object name is "control" followed by the id; for example, id 1012 gives "control1012".
    w->setObjectName(QStringLiteral("control%1").arg(item.id));
    // Sliders take their size from their bitmaps and were only moved, and meters already have
    // their fitted geometry. Only the other kinds are stretched to the template rectangle.
    if (!IsSliderKind(item.kind) && item.kind != ItemKind::Meter) {
        w->setGeometry(rect);
    }
    // A duplicate id is stored again here, but Control and KindOf return the first entry, so the
    // later widget cannot be reached by id.
    m_controls.emplace_back(item.id, w);
    m_kinds.emplace_back(item.id, item.kind);
    return w;
}

// The slider range and its partner come from the same Conversion, so the number shown always
// matches the slider position. A numeric edit is also told its slider so the two can follow each
// other. The extra display gets its own conversion, and only when alsoShownAs is not Conv::Count.
void CBoundPage::BindSliders() {
    for (const SliderBinding& b : m_tables.sliders) {
        const Conversion& c = ConversionOf(b.conversion);
        if (CBitmapSlider* s = Slider(b.slider)) {
            s->SetRange(c.min, c.max);
        }
        if (CEdit_Static* d = Display(b.partner)) {
            d->Configure(c);
        } else if (CNumEdit* e = NumEdit(b.partner)) {
            e->Configure(c);
            e->SetPartnerSlider(Slider(b.slider));
        }
        if (CEdit_Static* also = Display(b.alsoShownIn); also != nullptr && b.alsoShownAs != Conv::Count) {
            also->Configure(ConversionOf(b.alsoShownAs));
        }
    }
}

void CBoundPage::BindCombos() {
    for (const ComboBinding& b : m_tables.combos) {
        QComboBox* box = Combo(b.combo);
        if (box == nullptr) {
            continue;
        }
        // An empty item list leaves whatever entries the box already holds. A non-empty list
        // replaces them all.
        if (!b.items.empty()) {
            box->clear();
            for (const char* item : b.items) {
                box->addItem(QString::fromUtf8(item));
            }
        }
        const int id = b.combo;
        // Only the user's choice is an edit; setting the selection from the model sends nothing.
        connect(box, &QComboBox::activated, this, [this, id](int index) { ComboChosen(id, index); });
    }
}

void CBoundPage::ConfigureTextEdits() {
    for (const TextEditSetup& t : m_tables.textEdits) {
        CEnglishEdit* edit = TextEdit(t.id);
        if (edit == nullptr) {
            continue;
        }
        // The length limit and password echo come straight from the table entry.
        edit->setMaxLength(t.maxLength);
        if (t.password) {
            edit->setEchoMode(QLineEdit::Password);
        }
        QPalette pal = edit->palette();
        // Only the Disabled group's base colour is changed, so an enabled edit keeps its usual
        // background.
        pal.setColor(QPalette::Disabled, QPalette::Base,
                     QColor::fromRgb(skin::kFace)); // shut edits look shut
        edit->setPalette(pal);
        if (t.digitsOnly) {
            // Digits are single-byte text: this validator keeps the edit's own rule as well.
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        }
    }
}

// ------------------------------------------------------------------------------------- checking tables

void CBoundPage::CheckId(const char* table, int id, bool (*accepts)(ItemKind), const char* wanted) {
    const auto it =
        std::find_if(m_kinds.begin(), m_kinds.end(), [id](const auto& k) { return k.first == id; });
    std::string fault;
    if (it == m_kinds.end()) {
        fault = std::string(table) + ": id " + std::to_string(id) + " names no control of the template";
    } else if (!accepts(it->second)) {
        fault = std::string(table) + ": id " + std::to_string(id) + " is not " + wanted;
    } else {
        return;
    }
    m_tableFaults.push_back(fault);
    g_tableFaultHandler(fault);
}

void CBoundPage::CheckTables() {
    // The kinds are known before any control exists.
    for (const TemplateItem& item : m_tables.controls) {
        // The duplicate check is linear per item. The repeated id is still appended, so a third
        // copy is reported again.
        if (std::any_of(m_kinds.begin(), m_kinds.end(), [&](const auto& k) { return k.first == item.id; })) {
            const std::string fault = "template: id " + std::to_string(item.id) + " appears twice";
            m_tableFaults.push_back(fault);
            g_tableFaultHandler(fault);
        }
        m_kinds.emplace_back(item.id, item.kind);
    }
    for (const SliderBinding& b : m_tables.sliders) {
        if (b.slider != 0) { // 0: an edit without a slider
            CheckId("sliders", b.slider, &AnySlider, "a slider");
        }
        CheckId("sliders", b.partner, &SliderPartner, "a value display or numeric edit");
        if (b.alsoShownIn != 0) {
            CheckId("sliders", b.alsoShownIn, &DisplayKind, "a value display");
        }
    }
    for (const ComboBinding& b : m_tables.combos) {
        CheckId("combos", b.combo, &ComboKind, "a combo box");
    }
    for (const ToggleBinding& b : m_tables.toggles) {
        CheckId("toggles", b.button, &AnyButton, "a button");
    }
    for (const TextEditSetup& t : m_tables.textEdits) {
        CheckId("text edits", t.id, &TextEditKind, "a text edit");
    }
    for (const PageText& t : m_tables.texts) {
        CheckId("texts", t.id, &Captioned, "a captioned control");
    }
    for (const PageText& t : m_tables.modeTexts) {
        CheckId("mode texts", t.id, &Captioned, "a captioned control");
    }
    for (int id : m_tables.expert) {
        CheckId("expert controls", id, &AnyControl, "a control");
    }
    if (m_tables.graph.id != 0) {
        CheckId("graph", m_tables.graph.id, &GraphKind, "a graph");
    }
    if (m_tables.strips.scroller != 0) {
        CheckId("strips", m_tables.strips.scroller, &ScrollerKind, "a band scroller");
    }
    const ChannelSetup& c = m_tables.channels;
    for (const ChannelChoice& choice : c.choices) {
        CheckId("channels", choice.button, &AnyButton, "a button");
    }
    if (c.linkButton != 0) {
        CheckId("channels", c.linkButton, &AnyButton, "a button");
    }
    if (m_tables.eqResetButton != 0) {
        CheckId("EQ reset", m_tables.eqResetButton, &AnyButton, "a button");
    }
    m_kinds.clear(); // refilled as the controls are made
}

// --------------------------------------------------------------------------------------------- lookup

QWidget* CBoundPage::Control(int id) const {
    // This is a linear search in creation order. The first widget with the id wins, and an unknown
    // id gives nullptr.
    for (const auto& [cid, w] : m_controls) {
        if (cid == id) {
            return w;
        }
    }
    return nullptr;
}

// An id that is not in the template reads as Label.
ItemKind CBoundPage::KindOf(int id) const {
    for (const auto& [cid, kind] : m_kinds) {
        if (cid == id) {
            return kind;
        }
    }
    return ItemKind::Label;
}

// Each typed lookup returns null both for an unknown id and for an id whose widget is of another
// type, so callers test the result instead of the kind.
CBitmapSlider* CBoundPage::Slider(int id) const {
    return dynamic_cast<CBitmapSlider*>(Control(id));
}
CEdit_Static* CBoundPage::Display(int id) const {
    return dynamic_cast<CEdit_Static*>(Control(id));
}
CNumEdit* CBoundPage::NumEdit(int id) const {
    return dynamic_cast<CNumEdit*>(Control(id));
}
QComboBox* CBoundPage::Combo(int id) const {
    return dynamic_cast<QComboBox*>(Control(id));
}
CBitButton* CBoundPage::Button(int id) const {
    return dynamic_cast<CBitButton*>(Control(id));
}
CFontStatic* CBoundPage::Label(int id) const {
    return dynamic_cast<CFontStatic*>(Control(id));
}
CEnglishEdit* CBoundPage::TextEdit(int id) const {
    return dynamic_cast<CEnglishEdit*>(Control(id));
}
CSLamp* CBoundPage::MeterControl(int id) const {
    return dynamic_cast<CSLamp*>(Control(id));
}

// The widget types are tried in turn and the first match wins. Sliders, meters and graphs give an
// empty string.
QString CBoundPage::Text(int id) const {
    QWidget* w = Control(id);
    if (auto* label = dynamic_cast<CFontStatic*>(w)) {
        return label->Text();
    }
    if (auto* group = dynamic_cast<CGroupFrame*>(w)) {
        return group->Text();
    }
    if (auto* button = dynamic_cast<QAbstractButton*>(w)) {
        return button->text();
    }
    if (auto* edit = dynamic_cast<QLineEdit*>(w)) {
        return edit->text();
    }
    if (auto* display = dynamic_cast<CEdit_Static*>(w)) {
        return display->Text();
    }
    if (auto* combo = dynamic_cast<QComboBox*>(w)) {
        return combo->currentText();
    }
    return {};
}

// ------------------------------------------------------------------------------------ records, channels

const ChannelChoice* CBoundPage::ChoiceOf(int eqChannel) const {
    // This returns the first choice whose EQ channel matches, or nullptr when none of this page's
    // choices serves that channel.
    for (const ChannelChoice& c : Channels().choices) {
        if (c.eqChannel == eqChannel) {
            return &c;
        }
    }
    return nullptr;
}

// The link flag is found either through a member pointer into ProgramImage, which takes
// precedence, or through a raw byte offset from the image's start. It is null when neither is
// given, and then the page is never linked.
std::uint8_t* CBoundPage::LinkByte() const {
    const ChannelSetup& c = Channels();
    ProgramImage& img = M().image;
    if (c.linkByte != nullptr) {
        return &(img.*c.linkByte);
    }
    return c.linkOffset != kNoRecord ? reinterpret_cast<std::uint8_t*>(&img) + c.linkOffset : nullptr;
}

// Any nonzero link byte counts as linked.
bool CBoundPage::Linked() const {
    const std::uint8_t* link = LinkByte();
    return link != nullptr && *link != 0;
}

// A selector function into the model takes precedence over a member pointer into the view
// settings. Null means the page has no channel selection.
int* CBoundPage::Selection() const {
    const ChannelSetup& c = Channels();
    if (c.selectionOf != nullptr) {
        return &c.selectionOf(M());
    }
    return c.selection != nullptr ? &(M().settings.view.*c.selection) : nullptr;
}

// With no channel choices, the page edits the graph's channel from the table. Linked, or without a
// selection, it edits the first choice's channel. For example, with choices for channels A then B,
// selection B and the link byte set, this gives A.
int CBoundPage::EditedChannel() const {
    const ChannelSetup& c = Channels();
    if (c.choices.empty()) {
        return m_tables.graph.channel;
    }
    const int* selection = Selection();
    if (Linked() || selection == nullptr) {
        return c.choices.front().eqChannel;
    }
    return *selection;
}

// The record is the image's start plus the chosen channel's offset. It is null when no choice
// serves the edited channel or that choice has no record.
std::uint8_t* CBoundPage::EditedRecord() {
    const ChannelChoice* choice = ChoiceOf(EditedChannel());
    if (choice == nullptr || choice->record.offset == kNoRecord) {
        return nullptr;
    }
    return reinterpret_cast<std::uint8_t*>(&M().image) + choice->record.offset;
}

// When the page has no shared record, shared fields fall back to the edited channel's record.
std::uint8_t* CBoundPage::SharedRecord() {
    const std::size_t shared = Channels().sharedRecord.offset;
    return shared == kNoRecord ? EditedRecord() : reinterpret_cast<std::uint8_t*>(&M().image) + shared;
}

// Both crossover pointers are taken only when the channel's collection exists and reports a
// high-pass index of 0 or more. Otherwise both become null and both indices become -1, so
// crossover fields read as 0 and writes to them do nothing.
void CBoundPage::UseCrossoversOf(int eqChannel) {
    CKTVEQ* c = ShownCollection(M(), eqChannel);
    const bool crossovers = c != nullptr && c->HighPassIndex() >= 0;
    m_highPass = crossovers ? c->GetHighPass() : nullptr;
    m_lowPass = crossovers ? c->GetLowPass() : nullptr;
    m_highPassIndex = crossovers ? c->HighPassIndex() : -1;
    m_lowPassIndex = crossovers ? c->LowPassIndex() : -1;
}

// --------------------------------------------------------------------------------------------- fields

std::uint8_t* CBoundPage::Base(FieldBase base) {
    // Only record-relative bases have a byte address here. Filter bases (HighPass, LowPass, Band)
    // give null, so RecordFieldAt yields nothing for them.
    switch (base) {
    case FieldBase::Edited:
        return EditedRecord();
    case FieldBase::Shared:
        return SharedRecord();
    case FieldBase::System:
        return reinterpret_cast<std::uint8_t*>(&M().system);
    case FieldBase::Partner:
        return PartnerRecord();
    default:
        return nullptr;
    }
}

// For band fields, the field's offset is the band number, and it is looked up in the collection of
// the channel being edited. A band at or past BandCount gives null.
CFilter* CBoundPage::FilterOf(const Field& f) const {
    switch (f.base) {
    case FieldBase::HighPass:
        return m_highPass;
    case FieldBase::LowPass:
        return m_lowPass;
    case FieldBase::Band: {
        CKTVEQ* c = ShownCollection(M(), EditedChannel());
        const int band = static_cast<int>(f.offset);
        return c != nullptr && band < c->BandCount() ? &c->At(band) : nullptr;
    }
    default:
        return nullptr;
    }
}

// A crossover redraws at its own index in the collection. A band redraws at its band number.
int CBoundPage::RedrawIndex(int /*controlId*/, const Field& f) const {
    switch (f.base) {
    case FieldBase::HighPass:
        return m_highPassIndex;
    case FieldBase::LowPass:
        return m_lowPassIndex;
    default:
        return static_cast<int>(f.offset);
    }
}

// Word and the two nibble forms map to their storage. Every other form, including the filter
// forms, is read as a single byte at base + offset.
std::optional<FieldAt> CBoundPage::RecordFieldAt(const Field& f) {
    const std::uint8_t* rec = Base(f.base);
    if (rec == nullptr) {
        return std::nullopt;
    }
    const Storage storage = f.form == FieldForm::Word         ? Storage::Word
                            : f.form == FieldForm::HighNibble ? Storage::HighNibble
                            : f.form == FieldForm::LowNibble  ? Storage::LowNibble
                                                              : Storage::Byte;
    return FieldAtAddress(M(), rec + f.offset, storage);
}

// Filter fields are read from the filter objects. A crossover gives its slope for Slope and its
// frequency index otherwise. A band gives gain, Q or type, and its frequency for any other form. A
// missing filter or record reads as 0, and other fields go through the model's field reader.
int CBoundPage::ReadField(const Field& f) {
    if (f.base == FieldBase::HighPass || f.base == FieldBase::LowPass || f.base == FieldBase::Band) {
        CFilter* x = FilterOf(f);
        if (x == nullptr) {
            return 0;
        }
        if (const FilterRecord* r = x->CrossoverRecord()) {
            return f.form == FieldForm::Slope ? r->slope : r->freq.get();
        }
        const EqBand* band = x->BandRecord();
        if (band == nullptr) {
            return 0;
        }
        switch (f.form) {
        case FieldForm::Gain:
            return band->gain;
        case FieldForm::Q:
            return band->q;
        case FieldForm::Type:
            return band->type;
        default:
            return band->freq.get();
        }
    }
    const std::optional<FieldAt> at = RecordFieldAt(f);
    return at ? kel::ReadField(M(), *at) : 0;
}

// Filter fields go through the filter's setters and then redraw the graph at that filter's index.
// Record fields go through EditField on the model. A field with no filter or no record is silently
// not written.
void CBoundPage::WriteField(const Field& f, int value, int controlId) {
    if (f.base == FieldBase::HighPass || f.base == FieldBase::LowPass || f.base == FieldBase::Band) {
        CFilter* x = FilterOf(f);
        if (x == nullptr) {
            return;
        }
        // The filter object stores the index into its record and recomputes the curve.
        switch (f.form) {
        case FieldForm::Slope:
            x->SetSlope(value);
            break;
        case FieldForm::Gain:
            x->SetGainIndex(value);
            break;
        case FieldForm::Q:
            x->SetQIndex(value);
            break;
        case FieldForm::Type:
            x->SetType(value);
            break;
        default:
            if (f.base == FieldBase::Band) {
                x->SetFrequencyIndex(value);
            } else {
                x->SetCrossoverFrequencyIndex(value);
            }
            break;
        }
        if (m_graph != nullptr) {
            m_graph->Redraw(RedrawIndex(controlId, f));
        }
        return;
    }
    if (const std::optional<FieldAt> at = RecordFieldAt(f)) {
        EditField(M(), *at, value);
    }
}

// ------------------------------------------------------------------------------------------ edit paths

namespace {

// An inverted binding reads and writes the slider through its inverted position, while the stored
// value keeps the ordinary sense.
int SliderValue(const CBitmapSlider& s, bool inverted) {
    return inverted ? s.GetPosInverted() : s.GetPos();
}

void SetSliderValue(CBitmapSlider& s, int v, bool inverted) {
    if (inverted) {
        s.SetPosInverted(v);
    } else {
        s.SetPos(v);
    }
}

} // namespace

void CBoundPage::ShowAlso(const SliderBinding& b, int v) {
    if (CEdit_Static* also = Display(b.alsoShownIn)) {
        also->SetValue(v);
    }
}

// Only the first binding naming this slider is used. The partner and the extra display are
// updated, then the position times scale is written. For example, position 7 with scale 2 stores
// 14. False means no binding matched or the slider is missing.
bool CBoundPage::SliderEdited(int id) {
    for (const SliderBinding& b : m_tables.sliders) {
        if (b.slider != id) {
            continue;
        }
        CBitmapSlider* s = Slider(b.slider);
        if (s == nullptr) {
            return false;
        }
        // The position is read from the slider (the message's own copy may be older).
        const int v = SliderValue(*s, b.inverted);
        if (CEdit_Static* d = Display(b.partner)) {
            d->SetValue(v);
        } else if (CNumEdit* e = NumEdit(b.partner)) {
            e->SetPos(v);
        }
        ShowAlso(b, v);
        WriteField(b.field, v * b.scale, b.slider);
        return true;
    }
    return false;
}

// This is the mirror of SliderEdited for a numeric edit: the slider follows the edit's value, and
// the value times scale is written under the edit's id.
bool CBoundPage::NumEditEdited(int id) {
    for (const SliderBinding& b : m_tables.sliders) {
        if (b.partner != id) {
            continue;
        }
        CNumEdit* e = NumEdit(b.partner);
        if (e == nullptr) {
            return false;
        }
        const int v = e->GetPos();
        if (CBitmapSlider* s = Slider(b.slider)) {
            SetSliderValue(*s, v, b.inverted);
        }
        ShowAlso(b, v);
        WriteField(b.field, v * b.scale, b.partner);
        return true;
    }
    return false;
}

// An index below 0 means no entry is chosen, and nothing is written. Otherwise the list position
// itself is the stored value.
void CBoundPage::ComboChosen(int id, int index) {
    if (index < 0) {
        return;
    }
    for (const ComboBinding& b : m_tables.combos) {
        if (b.combo == id) {
            WriteField(b.field, index, b.combo);
            return;
        }
    }
}

// Any nonzero value reads as on, so a click writes 0 for it. For example, a stored 2 becomes 0 and
// a stored 0 becomes 1. The button shows the value that was written.
bool CBoundPage::ToggleClicked(int id) {
    for (const ToggleBinding& b : m_tables.toggles) {
        if (b.button != id) {
            continue;
        }
        const int v = ReadField(b.field) == 0 ? 1 : 0;
        WriteField(b.field, v, b.button);
        if (CBitButton* button = Button(id)) {
            button->SetOn(v != 0);
        }
        if (b.redrawsGraph && m_graph != nullptr) {
            m_graph->Redraw(-1); // the graph shows the bypass state
        }
        return true;
    }
    return false;
}

// Dispatch order matters: toggles first, then the link button, then channel choices, then EQ
// reset. A button listed in two tables only gets the first role. Anything unclaimed goes to
// OnButton.
void CBoundPage::Clicked(int id) {
    if (ToggleClicked(id)) {
        return;
    }
    const ChannelSetup& c = Channels();
    if (c.linkButton != 0 && id == c.linkButton) {
        ToggleLink();
        return;
    }
    for (const ChannelChoice& choice : c.choices) {
        if (choice.button == id) {
            SelectChannel(choice.eqChannel);
            return;
        }
    }
    if (m_tables.eqResetButton != 0 && id == m_tables.eqResetButton) {
        ResetEqOfChannel();
        return;
    }
    OnButton(id);
}

// -------------------------------------------------------------------------------------------- refresh

void CBoundPage::RefreshSlider(const SliderBinding& b) {
    // A value outside the range (a damaged file) is shown as the nearest end by both controls alike; the
    // record keeps what it holds until the user moves one of them.
    const Conversion& c = ConversionOf(b.conversion);
    // Integer division comes before clamping. For example, with scale 2 and range 0 to 100, a
    // stored 250 becomes 125 and shows as 100.
    const int v = std::clamp(ReadField(b.field) / b.scale, c.min, c.max);
    if (CBitmapSlider* s = Slider(b.slider)) {
        SetSliderValue(*s, v, b.inverted);
    }
    if (CEdit_Static* d = Display(b.partner)) {
        d->SetValue(v);
    } else if (CNumEdit* e = NumEdit(b.partner)) {
        e->SetPos(v);
    }
    ShowAlso(b, v);
}

// Values are loaded into the controls only. Setting a combo's index raises no activated signal, so
// nothing is written back.
void CBoundPage::RefreshBindings() {
    for (const SliderBinding& b : m_tables.sliders) {
        RefreshSlider(b);
    }
    for (const ComboBinding& b : m_tables.combos) {
        if (QComboBox* box = Combo(b.combo)) {
            const int v = ReadField(b.field);
            box->setCurrentIndex(v < box->count() ? v : -1); // a value outside the list shows no entry
        }
    }
    for (const ToggleBinding& b : m_tables.toggles) {
        if (CBitButton* button = Button(b.button)) {
            button->SetOn(ReadField(b.field) != 0);
        }
    }
}

// Only slider bindings of this base and form are reloaded; combos and toggles are not touched.
void CBoundPage::RefreshBindings(FieldBase base, FieldForm form) {
    for (const SliderBinding& b : m_tables.sliders) {
        if (b.field.base == base && b.field.form == form) {
            RefreshSlider(b);
        }
    }
}

// Slider and combo bindings of this one band are reloaded. Toggle bindings are left as they are.
void CBoundPage::RefreshBand(int band) {
    const auto ofBand = [band](const Field& f) {
        return f.base == FieldBase::Band && f.offset == static_cast<std::size_t>(band);
    };
    for (const SliderBinding& b : m_tables.sliders) {
        if (ofBand(b.field)) {
            RefreshSlider(b);
        }
    }
    for (const ComboBinding& b : m_tables.combos) {
        QComboBox* box = Combo(b.combo);
        if (box != nullptr && ofBand(b.field)) {
            const int v = ReadField(b.field);
            box->setCurrentIndex(v < box->count() ? v : -1);
        }
    }
}

// Nothing happens without a selection, without choices, when not linked, or when the first channel
// is already selected.
void CBoundPage::FollowLink() {
    int* selection = Selection();
    const ChannelSetup& c = Channels();
    if (selection == nullptr || c.choices.empty() || !Linked() || *selection == c.choices.front().eqChannel) {
        return;
    }
    // A program arrived linked while channel 2 was shown: linked, the page edits channel 1 only.
    *selection = c.choices.front().eqChannel;
    if (m_strips) {
        m_strips->Unhighlight();
        m_strips->SetChannel(*selection);
    }
}

// The order matters. FollowLink fixes the selection before the strips, buttons and crossovers read
// it. The crossover pointers are renewed before the bindings read through them. The graph's
// channel is set only when the page owns the graph.
void CBoundPage::Refresh() {
    FollowLink();
    if (m_strips) {
        m_strips->RefreshAll();
    }
    RefreshChannelButtons();
    if (m_graph != nullptr) {
        UseCrossoversOf(EditedChannel());
    }
    RefreshBindings();
    if (m_graph != nullptr && m_tables.graph.id != 0) {
        m_graph->SetChannel(EditedChannel());
    }
}

// Any nonzero language flag picks the Chinese text. Controls that are not labels, buttons or
// frames are skipped.
void CBoundPage::ApplyTexts(std::span<const PageText> texts) {
    const bool chinese = M().settings.languageFlag != 0;
    for (const PageText& t : texts) {
        const QString text = QString::fromUtf8(chinese ? t.zh : t.en);
        QWidget* w = Control(t.id);
        if (auto* label = dynamic_cast<CFontStatic*>(w)) {
            label->SetText(text);
        } else if (auto* button = dynamic_cast<CBitButton*>(w)) {
            button->setText(text);
        } else if (auto* group = dynamic_cast<CGroupFrame*>(w)) {
            group->SetText(text);
        }
    }
}

void CBoundPage::ApplyLanguage() {
    ApplyTexts(m_tables.texts);
    ApplyTexts(m_tables.modeTexts);
}

void CBoundPage::ApplyExpert(std::span<const int> ids) {
    // Only an operating mode of 1 enables the expert controls; every other value disables them.
    // Bitmap sliders use their own Enable, other widgets use setEnabled.
    const bool full = M().settings.operatingMode == 1;
    for (int id : ids) {
        if (CBitmapSlider* s = Slider(id)) {
            s->Enable(full);
        } else if (QWidget* w = Control(id)) {
            w->setEnabled(full);
        }
    }
}

void CBoundPage::ApplyMode() {
    ApplyExpert(m_tables.expert);
    ApplyTexts(m_tables.modeTexts);
}

// --------------------------------------------------------------------------------------- link, channels

void CBoundPage::ChannelSwitched() {
    if (m_strips) {
        m_strips->Unhighlight();
        m_strips->SetChannel(*Selection());
    }
    Refresh();
}

// Nothing happens without a link byte, without a selection, or with fewer than two channel
// choices.
void CBoundPage::ToggleLink() {
    const ChannelSetup& c = Channels();
    int* selection = Selection();
    std::uint8_t* linkByte = LinkByte();
    if (linkByte == nullptr || selection == nullptr || c.choices.size() < 2) {
        return;
    }
    // One edit: the flag and the copy are never seen half done by the change detector.
    bool linked = false;
    EditTogether(M(), [&](FieldWriter&) {
        std::uint8_t& link = *linkByte;
        link = link == 0 ? 1 : 0;
        linked = link != 0;
        if (!linked && c.syncCopy != nullptr) {
            c.syncCopy(M()); // channel 2 becomes channel 1 in image and shadow: nothing is sent for it
        }
    });
    // Turning the link on forces the selection back to the first channel and reloads the page.
    // Turning it off leaves the selection where it is.
    if (linked && *selection != c.choices.front().eqChannel) {
        *selection = c.choices.front().eqChannel;
        ChannelSwitched();
    }
    // The channel buttons are redrawn in both directions: linked, they are disabled and off.
    RefreshChannelButtons();
}

// Choosing the channel that is already shown does nothing, so no refresh happens.
void CBoundPage::SelectChannel(int eqChannel) {
    int* selection = Selection();
    if (selection == nullptr || *selection == eqChannel) {
        return;
    }
    *selection = eqChannel;
    ChannelSwitched();
}

// The link button shows the link state. Each choice button is enabled only while unlinked, and is
// on only when unlinked and selected.
void CBoundPage::RefreshChannelButtons() {
    const ChannelSetup& c = Channels();
    const int* selection = Selection();
    if (selection == nullptr) {
        return;
    }
    const bool linked = Linked();
    if (CBitButton* link = Button(c.linkButton)) {
        link->SetOn(linked);
    }
    for (const ChannelChoice& choice : c.choices) {
        if (CBitButton* b = Button(choice.button)) {
            b->setEnabled(!linked);
            b->SetOn(!linked && *selection == choice.eqChannel);
        }
    }
}

void CBoundPage::ResetEqOfChannel() {
    // Only the bands: crossovers, levels and dynamics stay.
    const int channel = EditedChannel();
    // The reset runs as a single model edit. The strips and the graph are then reloaded for the
    // same channel, because they do not reread the bands by themselves.
    EditTogether(M(), [this, channel](FieldWriter&) { ResetEq(M(), channel); });
    if (m_strips) {
        m_strips->Reindex();
    }
    if (m_graph != nullptr) {
        m_graph->SetChannel(channel);
    }
}

// ------------------------------------------------------------------------------------------- messages

void CBoundPage::OnGraphBandEdited(int /*channel*/, int band) {
    // Graph indices run 0 to n - 1 for the bands, with n for the high pass and n + 1 for the low
    // pass when the collection puts its crossovers there. For example, with 8 bands, index 8
    // reloads the high-pass frequency controls only if HighPassIndex() is 8.
    if (m_graph == nullptr || m_graph->Collection() == nullptr) {
        return;
    }
    const CKTVEQ& c = *m_graph->Collection();
    const int n = c.BandCount();
    if (band == n && c.HighPassIndex() == n) {
        RefreshBindings(FieldBase::HighPass, FieldForm::Frequency);
    } else if (band == n + 1 && c.LowPassIndex() == n + 1) {
        RefreshBindings(FieldBase::LowPass, FieldForm::Frequency);
    } else if (band >= 0 && band < n && m_strips) {
        m_strips->ShowBand(band);
    }
}

// A band edited in a strip is highlighted there.
void CBoundPage::OnStripBandEdited(int band) {
    if (m_strips) {
        m_strips->Highlight(band);
    }
}

// For slider messages the control id arrives in wParam, and for numeric edits in lParam. Graph
// edits carry the channel and the band, and strip edits carry the band in lParam. OnPageMessage is
// called after every message, whether or not it was handled here.
void CBoundPage::OnMessage(int message, std::intptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case MSG_SLIDER_MOVING:
    case MSG_SLIDER_MOVED:
        SliderEdited(static_cast<int>(wParam));
        break;
    case MSG_NUMEDIT_CHANGED:
        NumEditEdited(static_cast<int>(lParam));
        break;
    case MSG_GRAPH_BAND_EDITED:
        OnGraphBandEdited(static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    case MSG_STRIP_BAND_EDITED:
        OnStripBandEdited(static_cast<int>(lParam));
        break;
    default:
        break;
    }
    OnPageMessage(message, wParam, lParam);
}

} // namespace kel

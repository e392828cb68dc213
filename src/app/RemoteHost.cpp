// kelvane --remote: the service, the window's refresh on a phone's edit, and the address window.
#include "app/RemoteHost.h"

#include "app/TarnDlg.h"
#include "model/Messages.h"
#include "model/Model.h"
#include "protocol/Session.h"
#include "remote/RemoteToken.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <qrencode.h>

#include <array>

namespace kel {

namespace {

// A caption in both languages. Pick returns zh when languageFlag is non-zero and en otherwise.
struct Text {
    const char* zh;
    const char* en;
};
constexpr Text kTitle = {"手机遥控", "Remote control"};
constexpr Text kCaption = {"用手机扫描二维码，或在浏览器中打开：",
                           "Scan the code with a phone, or open in its browser:"};
constexpr Text kTokenNote = {
    "地址中含有令牌，请勿外传。按 Ctrl+R 可再次显示本窗口。",
    "The address holds the access token: keep it to the staff. Ctrl+R shows this window again."};
constexpr Text kLocalNote = {
    "仅本机可访问（127.0.0.1）。按 Ctrl+R 可再次显示本窗口。",
    "Reachable from this computer only (127.0.0.1). Ctrl+R shows this window again."};

QString Pick(const Model& m, const Text& t) {
    return QString::fromUtf8(m.settings.languageFlag != 0 ? t.zh : t.en);
}

// Each QR module is drawn as a square of six by six pixels.
constexpr int kQrScale = 6;

} // namespace

// Version 0 lets the library choose the smallest version that fits, at level M in 8-bit mode. Only
// the low bit of each module byte marks a dark module. Example: a width of 25 plus the 4-module
// quiet zone on each side gives 33 modules, which is 198 pixels square at scale 6. If encoding
// fails, a null image is returned.
QImage CRemoteDlg::QrImage(const QString& text, int scale) {
    const QByteArray bytes = text.toUtf8();
    QRcode* code = QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code) {
        return {};
    }
    constexpr int kQuiet = 4;
    const int modules = code->width + 2 * kQuiet;
    QImage image(modules * scale, modules * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (code->data[y * code->width + x] & 1) {
                p.fillRect((x + kQuiet) * scale, (y + kQuiet) * scale, scale, scale, Qt::black);
            }
        }
    }
    // The painter is ended before the code is freed and the image is returned.
    p.end();
    QRcode_free(code);
    return image;
}

// The labels are built once; the URL label is selectable and shown in monospace. ApplyLanguage
// fills in the caption, the note and the title at the end.
CRemoteDlg::CRemoteDlg(const Model& model, const QString& url, bool withToken, QWidget* parent)
    : QDialog(parent), m_model(model), m_url(url), m_withToken(withToken) {
    setObjectName(QStringLiteral("remoteDisplay"));
    auto* layout = new QVBoxLayout(this);
    m_caption = new QLabel(this);
    layout->addWidget(m_caption);
    auto* address = new QLabel(url, this);
    address->setObjectName(QStringLiteral("remoteUrl"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = address->font();
    mono.setFamily(QStringLiteral("monospace"));
    address->setFont(mono);
    layout->addWidget(address);
    auto* code = new QLabel(this);
    code->setObjectName(QStringLiteral("remoteQr"));
    code->setAlignment(Qt::AlignCenter);
    code->setPixmap(QPixmap::fromImage(QrImage(url, kQrScale)));
    layout->addWidget(code);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);
    ApplyLanguage();
}

// Reads the model's language flag on every call, and ShowDisplay calls it again each time, so the
// window follows a language change.
void CRemoteDlg::ApplyLanguage() {
    setWindowTitle(Pick(m_model, kTitle));
    m_caption->setText(Pick(m_model, kCaption));
    m_note->setText(Pick(m_model, m_withToken ? kTokenNote : kLocalNote));
}

// Any of the three steps can fail: the address, the token, or the server start. Each failure
// returns nullptr, with `error` filled in by the step that failed.
std::unique_ptr<RemoteHost> RemoteHost::Start(CTarnDlg& window, const std::string& listen,
                                              const std::optional<std::string>& tokenFile,
                                              std::string& error) {
    const auto where = remote::ParseListenAddress(listen, error);
    if (!where) {
        return nullptr;
    }
    remote::RemoteOptions options;
    options.address = where->address;
    options.port = where->port;
    // A token is needed off 127.0.0.1; one given is used on 127.0.0.1 too.
    if (remote::NeedsToken(where->address) || tokenFile) {
        const auto token = tokenFile ? remote::TokenFromFile(*tokenFile, error) : remote::UserToken(error);
        if (!token) {
            return nullptr;
        }
        options.token = *token;
    }
    // The server is built on the window's own session, so it works on the same connection as the
    // window.
    auto server = std::make_unique<remote::RemoteServer>(window.GetSession(), options);
    if (!server->Start(error)) {
        return nullptr;
    }
    // The constructor is private, which is why this uses new rather than make_unique.
    return std::unique_ptr<RemoteHost>(new RemoteHost(window, std::move(server)));
}

RemoteHost::RemoteHost(CTarnDlg& window, std::unique_ptr<remote::RemoteServer> server)
    : m_window(window), m_server(std::move(server)) {
    const QString url = QString::fromStdString(m_server->PageUrl());
    // Whether the note mentions a token is decided from the URL itself containing "?token=".
    m_display = new CRemoteDlg(window.GetSession().model, url, url.contains(QStringLiteral("?token=")), &window);
    // The action is parented to the main window and has window context, so Ctrl+R works only while
    // that window is active.
    auto* show = new QAction(&window);
    show->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    show->setShortcutContext(Qt::WindowShortcut);
    connect(show, &QAction::triggered, this, [this] { ShowDisplay(); });
    window.addAction(show);
    window.installEventFilter(this);
    // A phone's edit: the window shows the model again, on its own thread.
    CTarnDlg* target = &window;
    // Edits that did not come from the remote side are ignored. A remote edit queues a page
    // refresh and a status update onto the window's thread, whatever thread the listener runs on.
    m_editListener = window.GetSession().model.edits.Add([target](const ModelChange& change) {
        if (change.origin != EditOrigin::Remote) {
            return;
        }
        QMetaObject::invokeMethod(
            target,
            [target] {
                target->RefreshPage();
                target->UpdateStatus(true);
            },
            Qt::QueuedConnection);
    });
}

// Teardown order: first the edit listener is removed, then the event filter, then the server is
// stopped. App resets the host before the window and the core leave scope.
RemoteHost::~RemoteHost() {
    m_window.GetSession().model.edits.Remove(m_editListener);
    m_window.removeEventFilter(this);
    m_server->Stop(); // before the model and the window go
}

void RemoteHost::ShowDisplay() {
    m_display->ApplyLanguage();
    m_display->show();
    m_display->raise();
}

// Forwards the four message types listed to the server as notifications. It always returns false,
// so the window still handles every event itself.
bool RemoteHost::eventFilter(QObject* watched, QEvent* event) {
    // The core's messages reach the window as events whose type is the message number.
    struct Passed {
        int message;
        remote::RemoteEvent event;
    };
    static constexpr std::array<Passed, 4> kPassed = {{
        {MSG_PROGRAM_RECEIVED, remote::RemoteEvent::ProgramReceived},
        {MSG_SYSTEM_RECEIVED, remote::RemoteEvent::SystemReceived},
        {MSG_LEVELS_RECEIVED, remote::RemoteEvent::LevelsReceived},
        {MSG_TRANSPORT_FAILED, remote::RemoteEvent::ConnectionChanged},
    }};
    if (watched == &m_window) {
        for (const Passed& p : kPassed) {
            if (static_cast<int>(event->type()) == p.message) {
                m_server->Notify(p.event);
            }
        }
    }
    return false;
}

} // namespace kel

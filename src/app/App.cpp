// kelvane's start-up, in the order the system defines it.
#include "app/App.h"

#include "app/CoreFactory.h"
#include "app/Options.h"
#include "app/RemoteHost.h"
#include "app/TarnDlg.h"
#include "controls/Skin.h"
#include "dsp/FilterBank.h"
#include "model/BuildConfig.h"
#include "model/Sections.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace kel {

// Returns true as soon as one of the three variables is set to a non-empty value, checked in the
// order listed; a variable that is set but empty counts as unset.
bool HaveDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// The order matters: Startup runs first, then the filter bank is installed on the session's model,
// and only then does ResetModel run, so that the first reset image already drives the EQ curves.
std::unique_ptr<WindowCore> StartCore(const AppOptions& options, Session* shared) {
    std::unique_ptr<WindowCore> core = MakeWindowCore(options, shared);
    core->Startup();
    Session& session = core->GetSession();
    InstallFilterBank(session.model); // the EQ curves follow the image from the first ResetModel on
    ResetModel(session);
    return core;
}

// Exit codes: 0 when option parsing ends the run with a message on stdout, 2 for bad options, 1
// when there is no display, and otherwise the event loop's result.
int RunApplication(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("kelvane"));
    QCoreApplication::setApplicationVersion(QString::fromUtf8(build::kVersion));
    AppOptions options;
    {
        // The arguments are decoded with the local 8-bit encoding and parsed before any
        // QApplication exists, so help and option errors also work on a machine without a display.
        QStringList arguments;
        for (int i = 0; i < argc; ++i) {
            arguments << QString::fromLocal8Bit(argv[i]);
        }
        std::string message;
        switch (ParseOptions(arguments, options, message)) {
        case ParseResult::ExitOk:
            std::fputs(message.c_str(), stdout);
            return 0;
        case ParseResult::Error:
            std::fprintf(stderr, "kelvane: %s\nTry 'kelvane --help'.\n", message.c_str());
            return 2;
        case ParseResult::Run:
            break;
        }
    }
    // This check comes before the QApplication constructor, so a missing display produces a
    // message and exit code 1 instead of failing inside Qt's platform setup.
    if (!HaveDisplay()) {
        std::fputs("kelvane: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set).\n",
                   stderr);
        return 1;
    }

    QApplication app(argc, argv);
    // The core prints and reads numbers with the C library: keep its numeric locale neutral.
    std::setlocale(LC_NUMERIC, "C");
    InstallSkinLook(app);

    // No shared session is passed, so the core owns its own session. The core is declared before
    // the window and therefore outlives it.
    std::unique_ptr<WindowCore> core = StartCore(options);
    CreateModeFolder(core->GetSession().model);
    CTarnDlg::Settings settings;
    settings.language = options.language;
    CTarnDlg window(*core, settings);
    window.show();
    std::unique_ptr<RemoteHost> remote;
    if (options.remote) {
        std::string error;
        // A failed remote start is not fatal: the error goes to stderr and to a warning box, and
        // the window keeps running.
        remote = RemoteHost::Start(window, *options.remote, options.tokenFile, error);
        if (remote) {
            // The page address is flushed at once so that a process reading stdout receives it
            // while the program is still running.
            std::printf("%s\n", remote->Server().PageUrl().c_str());
            std::fflush(stdout);
            remote->ShowDisplay();
        } else {
            const std::string text = "The remote control is not available: " + error;
            std::fprintf(stderr, "kelvane: %s\n", text.c_str());
            QMessageBox::warning(&window, QStringLiteral("Kelvane"), QString::fromStdString(text));
        }
    }
    const int code = app.exec();
    remote.reset(); // the service stops before the window and the model go
    return code;
}

} // namespace kel

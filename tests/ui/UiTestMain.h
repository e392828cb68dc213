// Entry point of the Qt Test programs: a scratch working folder, the application with the skin's look,
// C numeric locale, and a fresh model.
#pragma once

#include "controls/Skin.h"
#include "model/Sections.h"
#include "support/TestSession.h"

#include <QApplication>
#include <QTest>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Defines main for one Qt Test class. mkdtemp replaces the trailing XXXXXX in place, so it gets
// the string's writable buffer. The call makes a unique scratch folder under the temp directory,
// and the program then moves into it, returning 1 if either step fails. The numeric locale is
// forced to "C" after the application is built, because on Unix the Qt constructor sets the locale
// from the environment. The skin look is installed and the current session's model is reset before
// the tests run. Afterwards the folder is removed, with errors ignored through the error_code
// overload, and the Qt Test result is returned.
#define KEL_QTEST_MAIN(TestClass)                                                                            \
    int main(int argc, char** argv) {                                                                        \
        std::string dir = (std::filesystem::temp_directory_path() / "kelvane-uitest-XXXXXX").string();       \
        if (::mkdtemp(dir.data()) == nullptr || ::chdir(dir.c_str()) != 0) {                                 \
            return 1;                                                                                        \
        }                                                                                                    \
        QApplication app(argc, argv);                                                                        \
        std::setlocale(LC_NUMERIC, "C");                                                                     \
        kel::InstallSkinLook(app);                                                                           \
        kel::ResetModel(kel::test::CurrentSession());                                                        \
        TestClass test;                                                                                      \
        const int rc = QTest::qExec(&test, argc, argv);                                                      \
        std::error_code ec;                                                                                  \
        std::filesystem::remove_all(dir, ec);                                                                \
        return rc;                                                                                           \
    }

#pragma once
// The one QApplication of a widget test program, on Qt's offscreen platform (made on first use).

#include <QApplication>

namespace bh_test {

inline QApplication& OffscreenApplication()
{
    static int argc = 1;
    static char name[] = "bh_tests_gui";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = qApp ? static_cast<QApplication*>(qApp) : new QApplication(argc, argv);
    return *application;
}

}  // namespace bh_test

// One QApplication for the whole test program, with the C locale so number texts are fixed.
// Test programs of several folders take this file into their sources.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {
int argc_ = 1;
char arg0_[] = "qt_test";
char* argv_[] = {arg0_, nullptr};

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        if (!qApp)
            app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override
    {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] auto* const env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
} // namespace

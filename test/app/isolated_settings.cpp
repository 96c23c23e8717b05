// Every test in this executable writes settings into a temporary folder, never
// into the user's own settings file. The environment is set up before any test
// runs, so no QSettings object can exist earlier.

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

namespace {

class IsolatedSettings : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            QSettings::setPath(format, QSettings::UserScope, dir_.path() + QStringLiteral("/user"));
            QSettings::setPath(format, QSettings::SystemScope,
                               dir_.path() + QStringLiteral("/system"));
        }
        const QSettings probe(QStringLiteral("Marlix"), QStringLiteral("Marlix"));
        ASSERT_TRUE(probe.fileName().startsWith(dir_.path())) << probe.fileName().toStdString();
    }

  private:
    QTemporaryDir dir_;
};

[[maybe_unused]] const auto* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new IsolatedSettings);

}  // namespace

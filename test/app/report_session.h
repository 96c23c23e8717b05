#pragma once

// A session with only what the report writers read: a results folder in a
// temporary directory, virtual time, a window model and an instrument
// identity. No analyzer: the factory fails loudly if anything asks for one.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <stdexcept>

#include "app/session.h"
#include "app/window_model.h"
#include "support/virtual_clock.h"

namespace marlix::testing {

class NoAnalyzer : public AnalyzerFactory {
  public:
    std::shared_ptr<AnalyzerApplication> CreateApplication(const QString&) override {
        throw std::logic_error("the report writers must not reach for the analyzer");
    }
    std::shared_ptr<Configurator> CreateConfigurator(const QString&) override {
        throw std::logic_error("the report writers must not reach for the analyzer");
    }
};

class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        s.ResultsPath = dir.path() + QLatin1Char('/');
        s.info.Model = QStringLiteral("TV-6204");
        s.info.Serial = QStringLiteral("SG12345678");
        s.info.FirmwareRev = QStringLiteral("A.12.70.05");
        s.info.Options = QStringLiteral("010,103,TDR");
        // Dates in the files follow the locale; pin one so the references hold.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(savedLocale); }

    // Moves virtual time forward to `when`.
    void advanceTo(const QDateTime& when) {
        const qint64 ms = clock.currentDateTime().msecsTo(when);
        ASSERT_GE(ms, 0) << "virtual time only moves forward";
        clock.wait(ms, {});
    }

    QString path(const QString& name) const { return s.ResultsPath + name; }
    QByteArray read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    const QLocale savedLocale;
    QTemporaryDir dir;
    NoAnalyzer factory;
    VirtualClock clock{QDateTime(QDate(2026, 12, 4), QTime(15, 50, 48))};
    WindowModel window;
    Session s{factory, clock, window};
};

}  // namespace marlix::testing

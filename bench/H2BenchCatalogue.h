#pragma once
// What the H2 benchmarks share: a catalogue of their own, its configuration written into a data
// folder, and the H2 driver connected to it as the program connects, with the named table made.

#include "config/model/ORLDataBaseDescription.h"
#include "config/model/OrlDbsTypes.h"
#include "config/store/OrlConfigExe.h"
#include "database/drivers/h2/OrlDbsDataH2viaJNI.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <functional>
#include <stdexcept>

namespace h2bench {

struct Catalogue {
  // The driver keeps a pointer to the configuration: the configuration lives longer.
  TOrlConfigExe config;
  TOrlDbsDataBaseH2 driver;

  // The configuration text is written to dataFolder/Orl.vqk; prepare sets the driver up before
  // it connects.
  Catalogue(const QString& dataFolder, const QByteArray& configText, const QString& table,
            const std::function<void(TOrlDbsDataBaseH2&)>& prepare = {}) {
    QDir().mkpath(dataFolder);
    QFile file(dataFolder + QStringLiteral("/Orl.vqk"));
    if (!file.open(QIODevice::WriteOnly) || file.write(configText) != configText.size()) throw std::runtime_error("config");
    file.close();
    if (!config.OpenFile(file.fileName(), true)) throw std::runtime_error("config does not open");
    driver.SetConfig(&config);
    driver.SetTypeName(QString::fromUtf16(H2DatabaseTypeName));
    if (prepare) prepare(driver);
    connect(true);
    driver.DoCreateTable(*config.GetDatabaseDescription()->FindTable(table), nullptr, false, nullptr);
  }
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  void connect(bool connected) {
    QString user;
    QString password;
    driver.SetConnected(connected, user, password, false, true, false);
  }
};

}  // namespace h2bench

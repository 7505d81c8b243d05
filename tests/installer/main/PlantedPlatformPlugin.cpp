// What another user plants in a Qt plugin folder of theirs: a platform plugin under the name of
// the one the tests run with ("offscreen"). Qt loads it only to make the platform, and the library
// it is built with (LoadRecordingLibrary.cpp) records that load; it makes no platform itself.

#include <QObject>
#include <QtPlugin>

class PlantedPlatformPlugin : public QObject {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE "PlantedPlatformPlugin.json")
};

#include "PlantedPlatformPlugin.moc"

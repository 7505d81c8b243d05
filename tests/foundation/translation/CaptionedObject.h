#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace testsupport {

// A component with the design's text properties, as the system's own controls declare them.
class CaptionedObject : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString Caption MEMBER caption)
  Q_PROPERTY(QString hint MEMBER hint)
  Q_PROPERTY(QByteArray DialogTitle MEMBER dialogTitle)
  Q_PROPERTY(int Prompt MEMBER prompt)

 public:
  explicit CaptionedObject(QObject* owner = nullptr) : QObject(owner) {}
  QString caption;
  QString hint;
  QByteArray dialogTitle;
  int prompt = 0;
};

}  // namespace testsupport

#pragma once
// Keys that reach the recorder while another program has the focus. On X11 the keys are grabbed
// on the root window (libxcb, through Qt's own X connection) while the recorder is open; on
// other platforms, or when another program holds the grab, nothing is grabbed and the keys work
// only while the recorder has the focus.
#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

namespace framora {

class GlobalKeys : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
public:
  // Qt key codes; F1 to F12 are known.
  explicit GlobalKeys(QList<int> keys, QObject* parent = nullptr);
  ~GlobalKeys() override;

  // Grabs the keys; false when none could be (no X11, or another program has them).
  bool grab();
  void release();
  bool grabbed() const { return !grabbed_.isEmpty(); }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
  void pressed(int key);

private:
  QList<int> keys_;
  QList<std::pair<int, unsigned>> grabbed_;  // Qt key, X key code
};

} // namespace framora

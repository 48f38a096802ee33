#pragma once
// The one conversion between the core's UTF-8 strings and Qt's strings, and numbers as the
// window writes them.

#include <QString>

#include <string>
#include <string_view>

namespace pcb::qt {

inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// With a point and exactly `decimals` places.
inline QString FixedNumber(double v, int decimals) { return QString::number(v, 'f', decimals); }

}  // namespace pcb::qt

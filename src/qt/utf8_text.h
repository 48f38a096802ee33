#pragma once
// The one conversion between the core's UTF-8 strings and Qt's strings.

#include <QString>

#include <string>
#include <string_view>

namespace pcb::qt {

inline QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace pcb::qt

#pragma once
// The texts that several commands show for the same failure, and the one mapping of a file
// read's status to its text. Meldung lines, the command line and the dialogs all take them
// from here, so that a failure reads the same wherever it happens.

#include "io/whole_file.h"

namespace pcb {

inline constexpr const char* kNoMemory = "Zu wenig Speicher";
inline constexpr const char* kOpenFailed = "Datei kann nicht geöffnet werden";
inline constexpr const char* kReadFailed = "Fehler beim Dateilesen";
inline constexpr const char* kUnsupportedFormat = "Dateiformat wird nicht unterstützt";
inline constexpr const char* kThresholdOutOfRange = "Schwelle: leer oder 0 bis 255";
inline constexpr const char* kNoPrinterChosen = "Keinen Drucker ausgewählt";
inline constexpr const char* kPrinterNotOpened = "Drucker nicht geöffnet";

// The question before a file is replaced, and its caption.
inline constexpr const char* kReplaceQuestion = "Soll das File überschrieben werden...";
inline constexpr const char* kReplaceCaption = "Das File existiert schon!";

// The text of a failed whole-file read; nullptr for Ok.
constexpr const char* ReadStatusMessage(ReadStatus status) {
  switch (status) {
    case ReadStatus::Ok:
      return nullptr;
    case ReadStatus::OpenFailed:
      return kOpenFailed;
    case ReadStatus::NoMemory:
      return kNoMemory;
    case ReadStatus::ReadFailed:
      return kReadFailed;
  }
  return kReadFailed;
}

}  // namespace pcb

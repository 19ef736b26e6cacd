#pragma once

// Names and help texts that NORG and EC gateway groups share (translation context "QObject").
namespace GwHelp {

extern const char* const operatingState; // "Состояние работы:" with its code lines
extern const char* const lineState;      // "Состояние линейного интерфейса:" with its code lines
extern const char* const gain;           // "Значение в децибелах", before a range suffix
// The four alarms of a line interface: name, and help with the choices 0 and 1.
extern const char* const fuse1Name;
extern const char* const fuse1;
extern const char* const fuse2Name;
extern const char* const fuse2;
extern const char* const control11Name;
extern const char* const control11;
extern const char* const control12Name;
extern const char* const control12;

} // namespace GwHelp

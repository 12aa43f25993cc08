#pragma once
// Names that Windows reads as something other than a file of that name.
#include <string>

// Why one part of a path (between separators) cannot name a file of a
// folder, as the kind of thing it names ("a Windows device name (such as CON,
// NUL or COM1)"), or null when it can: a device name (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$, with or without an extension,
// in any case), a colon (an alternate data stream, "bark.tga:x"), a dot or a
// space at its end (which Windows drops, so that "bark.tga." would open
// "bark.tga"), or a character Windows does not allow in names.
const char* windows_name_refusal(const std::string& part);

// Windows' own words for an error code (GetLastError), in UTF-8.
std::string windows_error_text(unsigned long code);

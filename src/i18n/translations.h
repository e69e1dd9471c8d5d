#pragma once

// The program's texts in the language of the system's locale (LC_ALL, LC_MESSAGES, LANG, LANGUAGE), with Qt's
// own for the buttons of its boxes; under the C locale, or for a language without a catalogue, they stay English.
namespace Translations {

// Call once, after the application object exists and before the first text is made.
void install();

}

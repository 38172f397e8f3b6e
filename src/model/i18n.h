// Message catalogue access for the text domain "hopglobe".
#pragma once

#include <libintl.h>

#define _(text) gettext(text)
// Marks a text for the catalogue where it is translated later (tables).
#define N_(text) (text)

// The user's locale and the catalogues of the text domain "hopglobe" in
// locale_dir, with every text given out in UTF-8 (the toolkit's encoding).
// Runs before the first text is translated.
void start_message_catalogue(const char *locale_dir);

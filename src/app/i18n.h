// Message catalogue access for the text domain "hopglobe".
#pragma once

#include <libintl.h>

#define _(text) gettext(text)
// Marks a text for the catalogue where it is translated later (tables).
#define N_(text) (text)

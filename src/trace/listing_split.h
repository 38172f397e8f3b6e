// Listings whose line ends were lost: a whole traceroute, tracert or mtr
// report pasted into one line, or with every newline turned into a blank.
// The line assembler asks at each blank whether the words before it begin
// the next hop, and breaks the line there, so that each hop is read as a
// line of its own at its hop number. Window-free.
#pragma once

#include <cstddef>

// text holds the line collected so far (length characters, no newline),
// its last character a blank. When the last two words before that blank
// are the number of the hop after the line's own and the first word of
// that hop ("... 0.4 ms 2 r2.example.net ", "... 192.0.2.1 2 9 ", "... 0.1
// 2.|-- ", mtr's further responders "... 0.1 |  `|-- "), returns where
// that hop number (or responder) begins; 0 otherwise. A line that
// begins with no hop number (a heading the paste put before the hops)
// breaks before hop 1 after a word that ends a heading ("packets",
// "hops:", "StDev").
size_t next_hop_at(const char *text, size_t length);

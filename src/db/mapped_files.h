// Files that the program maps into memory and reads while it runs (the IP
// geolocation databases, the IP-to-AS tables, a place-hint dictionary with
// its index). The user may copy a new file over one, truncate or remove it
// at any time: a read of a mapped page past the end of a truncated file
// then raises SIGBUS, and a file rewritten in place holds other data than
// its reader took in at the start.
//
// Each mapping is watched here. Before a lookup its reader asks
// mapped_file_usable, which notices a change by the file's stamp, looked at
// at the first lookup, then once per burst of lookups (lookups within 100
// ms of the file's last check) and again at the first lookup after
// recheck_mapped_files (a new trace, a new hop); the lookup itself runs through read_mapped, which catches the
// fault of a change made in between (a truncated file's). Either way the file is dropped: one line on
// standard output (dropped_file_line, which About shows again for the
// files its sources dropped), and from then on mapped_file_usable is false,
// so the reader skips it and the other sources answer. The watches are the
// fault handler's to read, the one state kept here. Window-free.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct stat;

// Starts watching the mapping [start, start + length) of the file at path;
// kind names it in the line (translated, "IP geolocation database"). The
// file's stamp is taken now. Returns the handle, or -1 when no more can be
// watched (the mapping is then read unguarded).
int watch_mapped_file(const char *path, const char *kind, const void *start, size_t length);

// Stops watching (before the mapping is unmapped).
void forget_mapped_file(int handle);

// False once the file has been dropped, or when it has been changed,
// truncated, replaced or removed since it was watched (it is dropped now).
// The file itself is looked at only when its check is due: the first call,
// the first after 100 ms without one, or after recheck_mapped_files; the calls of a
// burst in between cost no call into the kernel. A handle of -1 is always
// usable.
bool mapped_file_usable(int handle);

// Makes every watched file's next mapped_file_usable look at the file: a
// new trace or a new hop begins, whose first lookups see any change made
// before it.
void recheck_mapped_files();

// Runs read(data), which reads the mapping of handle. Returns false, the
// file dropped, when a read of a watched mapping faulted: read was then
// left where it faulted, so it must own nothing that needs freeing (no
// allocation, no lock) while it reads the mapping.
bool read_mapped(int handle, void (*read)(void *data), void *data);

// True once the file of handle has been dropped (by its own reader or by a
// fault of another's read), without looking at the file again; false for a
// handle of -1 or one no longer watched.
bool mapped_file_dropped(int handle);

// Whether two stats are of the same file, unchanged between them: its
// device, inode, size and times (a change sets its times).
bool same_file_stamp(const struct stat &a, const struct stat &b);

// The line that tells that the file at path, of kind (translated), was
// dropped.
std::string dropped_file_line(const char *kind, const std::string &path);

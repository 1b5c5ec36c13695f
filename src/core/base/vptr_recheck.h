// A mark for the small members of the hot walks (checksum, save, load) that work on their own object.
#pragma once

// The sanitized build checks an object's dynamic type at every member call through a pointer or reference,
// and again inside the member at every field it reads through `this`: an accessor costs two to ten checks
// where the first already settled it. A member so marked keeps the check at its call and drops the ones
// inside, which ask the same question of the same object. Only for members that work on their own fields
// and end no object's life; another polymorphic object they reach is checked by a member of its own that
// is not marked (a stream's buffer in GetDirect, an object's data record in its AddToCrc).
#if defined(__clang__)
#define QOR_NO_VPTR_RECHECK __attribute__((no_sanitize("vptr")))
#else
#define QOR_NO_VPTR_RECHECK
#endif

#pragma once

// The views an object has without anyone designing them: its default grid
// and default card, which every new field joins, and for a new link a grid of
// the child's fields under it and a default detail book of the parent to tick
// it in. A developer changes them like any other definition. Nothing here
// commits; the caller does, together with the change that asked for them.

#include <vector>

class TFld;
class TObj;
class TObjLink;

// The width of a field's editor on a default card, by its type and size.
int DefaultEditWidth(const TFld* AFld);

// The object's default grid and default card, named after its table and
// captioned with its caption: the grid shows the fields (a link field with
// what its object shows), and the key too when AKeyColumn is set (a key that
// means something, of a table made elsewhere); the card one editor per field,
// one below the other, right of the longest caption.
void AddDefaultViews(TObj* AObj, const std::vector<TFld*>& AFields, bool AKeyColumn = false);

// A new field joins the default grid of its object as the last column and its
// default card as an editor below the others; the card grows to hold it, and
// its editors move right when the new caption needs the room. An object
// without them and a virtual field (no column) are left alone.
void JoinDefaultViews(TFld* AFld);

// A new link: a default grid of the child's fields under the link (the link
// field itself left out, the parent stands above it), and the parent's
// default detail book when it has none, where the link can be ticked.
void AddLinkViews(TObjLink* ALink);

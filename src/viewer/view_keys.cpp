/*
 * Holds the viewer's keys as data. Each row pairs a console button with its desktop key and an
 * English action, tagged for the text view, the picture view or both. kViewKeyCount is derived
 * from the array, so rows can be added or removed without changing it.
 */
#include "viewer/view_keys.h"

// The rows stay grouped by view: the text view's first, then the picture view's, then those of
// both.
const ViewKey kViewKeys[] = {
    {kKeysText, "Up / Down", "arrows", "one screen line (held: repeats)"},
    {kKeysText, "Left / Right", "arrows", "one page (held: repeats)"},
    {kKeysText, "X", "Home", "the start"},
    {kKeysText, "Y", "End", "the last page"},
    {kKeysText, "L", "Page Up", "a tenth of the text back"},
    {kKeysText, "R", "Page Down", "a tenth of the text on"},
    {kKeysText, "SELECT + Up / Down", "Tab + arrows", "the previous / next text of the folder"},
    {kKeysText, "VOL+", "+", "the encoding: each in turn by hand, then found by itself"},
    {kKeysText, "B", "b", "search: a term typed as a name is, found from the page on"},
    {kKeysText, "SELECT + Left / Right", "Tab + arrows", "the term's previous / next place"},
    {kKeysText, "SELECT + B", "Tab + b", "wrapping off / on (off: long lines run on, Left / Right pan)"},
    {kKeysPicture, "B", "b", "the next zoom level (fit, ... 1:1, fit)"},
    {kKeysPicture, "X", "Home", "the name and status rows: hidden / shown (the picture full screen)"},
    {kKeysPicture, "L", "Page Up", "the picture turned a quarter left"},
    {kKeysPicture, "R", "Page Down", "the picture turned a quarter right"},
    {kKeysPicture, "arrows", "arrows", "zoomed: pan; fitted: Left / Right the previous / next picture"},
    {kKeysBoth, "A, START", "a, Return", "back to ZENTORA"},
    {kKeysBoth, "Help (VOL-)", "F1", "the keys"},
};
// Taken from the array's size, so it counts the 18 rows shown and follows any change to them.
const int kViewKeyCount = sizeof kViewKeys / sizeof kViewKeys[0];

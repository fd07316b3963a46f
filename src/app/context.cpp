/*
 * The one AppContext, App; as a global it starts with every field zero.
 */
#include "app/context.h"

AppContext App;

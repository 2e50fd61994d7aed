#include "ui/PelmoraLookAndFeel.h"

PelmoraLookAndFeel::PelmoraLookAndFeel() = default;

PelmoraLookAndFeel::~PelmoraLookAndFeel() = default;

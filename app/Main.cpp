#include "app/ZephynePCApplication.h"

START_JUCE_APPLICATION (ZephynePCApplication)

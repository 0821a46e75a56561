#include "Conf.h"

// The configurator window and its record editors register here as they are
// built; until then "Конфигуратор" stays disabled in the main menu.
void RegisterConfigClasses() {}

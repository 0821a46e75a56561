#pragma once

// The configurator's entry into the user interface: registers its window and
// its record editors with the registries of ui/. Called once from main().
void RegisterConfigClasses();

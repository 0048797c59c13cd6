#pragma once
// The pages' side of the model's calls (CFrontEndPages): Advanced Mode, its panels and the
// fixed pages. The driver installs it once, before the first setup run.

void InstallFrontEndPages();

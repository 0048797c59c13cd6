#pragma once
// What the fan page needs of the dashboard, which defines it: the dashboard's mini chart
// follows the CPU fan's curve as the page programs it.

// Copies the CPU fan's active curve into the dashboard's chart and has it drawn again;
// nothing before the dashboard is built.
void UpdateEasyModeFanChart();

// The footer line under a grid (counts and sums of the rows shown).
#pragma once

class QTableView;

// Makes `pied` the footer of `grille`: no headers, no scroll bars, no
// editing, selection or focus, sideways scrolling by pixel; its columns take
// the grid's widths as they are resized and it scrolls sideways with the
// grid. The caller sets its model, row height and columns.
void lie_pied_grille(QTableView* pied, QTableView* grille);

#pragma once

// A card on paper or in a PDF file: its editors as label and value, in the
// card's order, and below them its detail grids with all their rows.

#include "PrintReport.h"

class TWinCard;

TPrintReport CardReport(TWinCard& AWinCard);

// "Печать…": the print preview of the card.
void PrintCardClick(TWinCard& AWinCard);
// "Сохранить в PDF…": asks for the file and writes the card there.
void SaveCardPdfClick(TWinCard& AWinCard);

// A free-standing card's ways in: "Печать…" and "Сохранить в PDF…" in the
// context menu of its form, and Ctrl+P for the print preview.
void InstallCardPrint(TWinCard& AWinCard);

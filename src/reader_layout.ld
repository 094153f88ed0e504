/* The start-up code and the stubs every call of a string function goes through, put before
   the text, next to the hot code that leads it: at the text's far end they would keep pages
   of code that never runs in memory. The rest of the layout is the linker's own. */
SECTIONS {
  .init : { KEEP (*(SORT_NONE(.init))) }
  .fini : { KEEP (*(SORT_NONE(.fini))) }
  .iplt : { *(.iplt) }
} INSERT BEFORE .text;

// The tables of tools/generate_steiner_tables, built into the program as
// they are committed (VELMORA_STEINER_TABLES is the file's path).
asm(".section .rodata\n"
    ".global velmora_steiner_tables\n"
    ".global velmora_steiner_tables_end\n"
    ".balign 16\n"
    "velmora_steiner_tables:\n"
    ".incbin \"" VELMORA_STEINER_TABLES
    "\"\n"
    "velmora_steiner_tables_end:\n"
    ".previous\n");

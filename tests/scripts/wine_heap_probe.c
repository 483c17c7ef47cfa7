/* Preloaded (LD_PRELOAD) into the programs that scripts/wine-run starts.
 * In each Wine loader process (wine64) it appends to the file named by
 * ZORV_HEAP_RECORD one line: the process id, the end of the loader's data
 * and the start of the process's heap as the kernel placed them (fields 46
 * and 47 of /proc/self/stat, in hexadecimal). With ZORV_HEAP_GROW_MB set it
 * first grows the heap by that many MiB, as a large allocation early in a
 * program's start would. Every other program is left alone. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int is_wine_loader(void) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return 0;
    exe[n] = '\0';
    const char* name = strrchr(exe, '/');
    name = name != NULL ? name + 1 : exe;
    return strcmp(name, "wine64") == 0 || strcmp(name, "wine") == 0;
}

/* Fields 46 (end_data) and 47 (start_brk) of /proc/self/stat; the command
 * name (field 2) may hold spaces, so counting starts after its ")". */
static int heap_fields(unsigned long* end_data, unsigned long* start_brk) {
    char stat[4096];
    FILE* f = fopen("/proc/self/stat", "r");
    if (f == NULL) return 0;
    const size_t n = fread(stat, 1, sizeof stat - 1, f);
    fclose(f);
    stat[n] = '\0';
    char* p = strrchr(stat, ')');
    if (p == NULL) return 0;
    int field = 2;
    for (char* token = strtok(p + 1, " "); token != NULL; token = strtok(NULL, " ")) {
        ++field;
        if (field == 46) *end_data = strtoul(token, NULL, 10);
        if (field == 47) {
            *start_brk = strtoul(token, NULL, 10);
            return 1;
        }
    }
    return 0;
}

__attribute__((constructor)) static void record_heap(void) {
    if (!is_wine_loader()) return;
    const char* grow = getenv("ZORV_HEAP_GROW_MB");
    if (grow != NULL && atol(grow) > 0) {
        if (sbrk((intptr_t)atol(grow) << 20) == (void*)-1) perror("wine_heap_probe: sbrk");
    }
    unsigned long end_data = 0, start_brk = 0;
    const char* record = getenv("ZORV_HEAP_RECORD");
    if (record == NULL || !heap_fields(&end_data, &start_brk)) return;
    FILE* out = fopen(record, "a");
    if (out == NULL) return;
    fprintf(out, "%d %lx %lx\n", (int)getpid(), end_data, start_brk);
    fclose(out);
}

/* SPDX-License-Identifier: MIT */
/* The floor that bench/run-cost.sh measures a run of `kronvar -A -Q` against:
 * the least the same job takes in C, linked statically as the program is.
 * It reads the local time once, prints a banner line, writes a script of
 * the same size to a new file beside the target and renames it over the
 * target, with no check of the old file, no metadata, no lock and no
 * leftovers. Usage: write_beside [TARGET] (default x.cmd). */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* target = argc > 1 ? argv[1] : "x.cmd";
    const time_t now = time(NULL);
    struct tm local;
    if (localtime_r(&now, &local) == NULL) return 99;
    printf("\nKRONVAR - date and time variables for command scripts\n");
    fflush(stdout);
    char script[262]; /* the size of kronvar -A -Q's script */
    memset(script, 'x', sizeof script);
    const int length = snprintf(script, sizeof script, "@ECHO OFF\r\nSET KVDATE=%02d/%02d/%02d\r\n",
                                local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
    if (length < 0) return 99;
    script[sizeof script - 2] = '\r';
    script[sizeof script - 1] = '\n';
    const char* temporary = ".write_beside.tmp";
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return 99;
    if (write(fd, script, sizeof script) != (ssize_t)sizeof script || close(fd) != 0 || rename(temporary, target) != 0) {
        unlink(temporary);
        return 99;
    }
    return 0;
}

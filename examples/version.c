/* Prints the version of the library that the program is linked with. */
#include <stdio.h>
#include <zelrt.h>

int main(void) {
  const VersionRecord* version = zelrGetLibVersion();
  printf("%s %s, built %s\n", version->libraryName, version->versionString, version->buildDateString);
  return 0;
}

for (;;) {
  break;
  continue;
}

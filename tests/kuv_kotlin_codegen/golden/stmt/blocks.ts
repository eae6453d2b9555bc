{
  {}
  debugger;
  {
    ;
  }
}

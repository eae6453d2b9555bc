debugger;
;
{
}
{
  a();
  b();
}

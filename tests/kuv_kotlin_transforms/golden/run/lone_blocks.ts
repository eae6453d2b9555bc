{
  let x = 1;
  a(x);
}
const y = 2;
{
  let x = 3;
  b(x);
}
c();

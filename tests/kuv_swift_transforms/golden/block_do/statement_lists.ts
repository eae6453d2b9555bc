{
  const a = 1;
  use(a);
}
function f(): void {
  {
    const b = 2;
    use(b);
  }
  {}
}
switch (k) {
  case 1:
    {
      use(k);
    }
    break;
  default: {
    other();
  }
}

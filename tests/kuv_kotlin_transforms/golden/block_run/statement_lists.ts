function f(): void {
  {
    a();
    {
      b();
    }
  }
  if (c) {
    {
      d();
    }
  } else {
    e();
  }
  while (c) {
    {
      g();
    }
  }
  const h = () => {
    {
      i();
    }
  };
  try {
    {
      j();
    }
  } catch (err) {
    {
      k(err);
    }
  }
}
class C {
  m(): void {
    {
      n();
    }
  }
}
{
  top();
}

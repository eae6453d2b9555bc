debugger;
;
{}{
    a();
    b();
}

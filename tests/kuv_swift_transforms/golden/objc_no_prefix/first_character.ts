class foo {}
class éclair {}
class ßtraße {}
class ǆx {}
export { foo, éclair, ßtraße, ǆx };

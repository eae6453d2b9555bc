async function a(): Promise<string> { return ""; }
async function b(): Promise<void> {}
async function c(): Promise { }
async function d(): Promise<number, string> {}
async function e(): ns.Promise<number> {}
function f(): Promise<number> { return p; }
async function g(): Promise<Promise<number>> {}
class K { async m(): Promise<Array<string>> { return []; } }
const h = async (): Promise<number> => { return 1; };

// The remaining `export default` forms, one module each in spirit; a module
// may hold only one default, so the others stand in their own files below.
export default interface Settings {
  name: string;
}

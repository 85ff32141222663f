// Pieces of the frame that other areas provide, kept here until they land:
// the banners. Each stand-in keeps the name and the
// props of the piece it waits for, so swapping it for the real one is an
// import change.

// Banners above the page.

export function BannersSlot() {
  return <div data-slot="banners" />;
}

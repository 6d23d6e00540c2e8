/**
 * The grid's rows to mount. Tiles are covers of a fixed 2:3 aspect in equal columns, so every row has the same
 * height, read from the area's width, padding and gaps; the scroll position then names the rows in view.
 */
import { useLayoutEffect, useState, type RefObject, type UIEvent } from 'react';
import { useMeasuredSize } from '../../../../components/useMeasuredSize';
import { slotsInView, slotsOf, spanAround } from '../windowing';
import { gridColumns, INITIAL_COLUMNS } from './gridState';

/** Rows kept mounted beyond the view on either side, so a fast wheel or a smooth scroll meets painted tiles. */
export const OVERSCAN_ROWS = 2;
/** Until the area is measured (and in a test document without layout): a 240 × 360 tile, a 24 px gap. */
const NOMINAL = { rowHeight: 360, gap: 24 };
const UNMEASURED = { width: 0, height: 1080 };

interface AreaBox {
  padX: number;
  padTop: number;
  gapX: number;
  gapY: number;
}

const px = (value: string) => Number.parseFloat(value) || 0;

export interface GridRows {
  columns: number;
  /** The height of every row track in px; null until the area is measured. */
  rowHeight: number | null;
  /** The rows to mount, ascending: those in view and the focused tile's row with the rows above and below. */
  rows: number[];
  onScroll: (event: UIEvent<HTMLElement>) => void;
}

export function useGridRows(area: RefObject<HTMLElement | null>, count: number, focus: number): GridRows {
  const measured = useMeasuredSize(area, UNMEASURED);
  const [box, setBox] = useState<AreaBox | null>(null);
  const [firstRow, setFirstRow] = useState(0);
  useLayoutEffect(() => {
    const element = area.current;
    if (!element || measured.width <= 0) return;
    const style = getComputedStyle(element);
    setBox({
      padX: px(style.paddingLeft) + px(style.paddingRight),
      padTop: px(style.paddingTop),
      gapX: px(style.columnGap),
      gapY: px(style.rowGap),
    });
  }, [area, measured.width, measured.height]);

  const columns = measured.width > 0 ? gridColumns(measured.width) : INITIAL_COLUMNS;
  const track = box ? (measured.width - box.padX - box.gapX * (columns - 1)) / columns : 0;
  const rowHeight = track > 0 ? 1.5 * track : null;
  const pitch = rowHeight === null ? NOMINAL.rowHeight + NOMINAL.gap : rowHeight + box!.gapY;
  const rowCount = Math.ceil(count / columns);
  const inView = slotsInView(firstRow * pitch, measured.height + pitch, pitch, rowCount, OVERSCAN_ROWS);
  const rows = slotsOf([inView, spanAround(Math.floor(focus / columns), 1, rowCount)]);

  const onScroll = (event: UIEvent<HTMLElement>) => {
    const top = event.currentTarget.scrollTop - (box?.padTop ?? 0);
    setFirstRow(Math.max(0, Math.floor(top / pitch)));
  };
  return { columns, rowHeight, rows, onScroll };
}
